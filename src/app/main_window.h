// The program's top-level window. It renders a LoggerSession (src/logger),
// which holds every logging rule, and runs the acquisition worker whose
// events it hands to the session. Its parts: main_window.cpp (start-up, the
// timers, shutdown), main_window_layout.cpp (widgets and the language switch),
// main_window_view.cpp (what the session shows), main_window_dialogs.cpp (the
// toolbar's dialogs and file actions), main_window_alerts.cpp (alarm alerts
// and the tray), main_window_history.cpp (past days in place of the live
// panes, and their exports).
#pragma once

#include <QMainWindow>
#include <QPointer>
#include <QTimer>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/prompts.h"
#include "app/text_var.h"
#include "core/acquisition_worker.h"
#include "core/event_queue.h"
#include "history/history_range.h"
#include "i18n/i18n.h"
#include "logger/logger_session.h"

class QBoxLayout;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QStackedWidget;
class QTreeWidgetItem;

namespace kaldo {

class AlarmDialog;
class AlarmNotifier;
class AlertPlatform;
class HistoryChooser;
class HistoryView;
class RowTable;
class TemperatureChart;

inline constexpr const char* APP_NAME = "ORVIK KALDO8 PC Logger";
inline constexpr const char* APP_VERSION = "1.0.0-rc3";
inline constexpr const char* BUILD_DATE = "2026-08-22";

// Constructs the window and runs the event loop until it is closed; returns
// the process exit code.
int run(int argc, char** argv);

class MainWindow : public QMainWindow, private SessionView {
  Q_OBJECT

 public:
  static constexpr int MAX_EVENTS = 100;
  static constexpr int ROW_HEIGHT = 29;
  // Rows give up height down to this when the window is too short for the
  // chart to lay out whole.
  static constexpr int MIN_ROW_HEIGHT = 20;

  // What tests replace: the worker's ports, the clocks and every modal
  // prompt (empty: the platform's own).
  struct Options {
    PortLister port_lister;                // empty: the platform's ports
    PortOpener port_opener;                // empty: the platform's serial access
    AcquisitionTimings timings;            // the worker's waits and windows
    // Polls more often than any interval a user can choose (tests only).
    std::optional<int> poll_interval_seconds;
    std::function<double()> monotonic;     // empty: monotonic_seconds
    std::function<LocalTime()> local_now;  // empty: the wall clock
    MessageBoxFn message_box;
    QuestionFn ask_question;
    FolderChooserFn choose_folder;
    SaveFileChooserFn choose_save_file;
    UrlOpenerFn open_url;
    // Tray icon, taskbar flashing and sound; empty: the desktop's own.
    std::shared_ptr<AlertPlatform> alerts;
  };

  explicit MainWindow(Options options = {});
  ~MainWindow() override;

  // The test seam: the session it renders, the queue the worker fills, and
  // the two timed steps run at once. Widgets are found by object name.
  const LoggerSession& session() const { return *session_; }
  EventQueue& event_queue() { return *queue_; }
  void pump_events() { _process_queue(); }
  void tick() { _clock_tick(); }
  // True once the window has been closed: actions returning from a prompt
  // then stop.
  bool closed() const { return closed_; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  // --- start-up, timers, shutdown (main_window.cpp) ---------------------------
  std::string _t(std::string_view key, const TrArgs& args = {}) const;
  void _process_queue();
  void _clock_tick();
  void _on_close();

  // --- widgets and language (main_window_layout.cpp) ----------------------------
  void _setup_style();
  void _build_ui();
  void _change_language();
  void _fit_rows_to_height();

  // --- what the session shows (main_window_view.cpp) ----------------------------
  void add_entry(const LogEntry& entry) override;
  void repeat_entry(const LogEntry& entry) override;
  void chart_set_samples(std::vector<Sample> samples, bool keep_view) override;
  void chart_append(const Sample& sample) override;
  void chart_show_24h() override;
  void chart_set_alarms(const std::vector<AlarmSetting>& alarms) override;
  // Outages on the chart: three save intervals in force, at least 15 s; none
  // among demo data, whose history is ten minutes apart.
  void _update_chart_gap();
  void show_sample(const Sample& sample) override;
  void state_changed() override;
  std::string _status_display(const Sample& sample, std::size_t probe) const;
  void _refresh_table(const Sample& sample);
  void _refresh_connection_labels();
  void _refresh_footer_look();
  void _update_toggle_button();
  // The event list's rows from entries_, in the current language.
  void _render_entries();
  // A row of the event list for the entry, in the chosen language.
  QTreeWidgetItem* _entry_item(const LogEntry& entry);

  // --- alarm alerts, the tray (main_window_alerts.cpp) ------------------------------
  // The acknowledge button at the end of the event list's title row, which
  // keeps its height whether the button shows or not.
  void _add_acknowledge_button(QBoxLayout* row, QWidget* title);
  // The sound switch, in the footer.
  void _add_sound_switch(QBoxLayout* row);
  // After every change of the session: the alerts, the acknowledge button.
  void _refresh_alerts();
  void _acknowledge();
  void _set_alarm_sound(bool on);
  // From the tray: the window back from the tray or the taskbar.
  void _open_window();

  // --- the toolbar (main_window_dialogs.cpp) --------------------------------------
  void _toggle_logging();
  void _change_interval();
  void _open_alarm_dialog();
  // The alarm dialog's save action; false when the settings file could not
  // be written (the dialog then stays open).
  bool _save_alarms(const std::vector<AlarmSetting>& alarms);
  void _choose_data_dir();
  void _save_as();
  // What a save dialog's refusal and replace question say.
  struct SaveTexts {
    const char* not_saved;         // the refusal's title
    const char* is_day_file;       // its body
    const char* replace_question;  // "{name}" exists: replace it?
  };
  // The one way a copy or an export is given its target: the save dialog
  // opened where the session's rules say, a day file refused before anything
  // is asked, any other existing file replaced only when the user agrees.
  // Absent when cancelled, refused or the window closed.
  std::optional<std::filesystem::path> _choose_save_target(SaveFileRequest request,
                                                           const SaveTexts& texts);
  void _open_folder();
  void _show_about();
  void _message(MessageIcon icon, const std::string& title, const std::string& body,
                QWidget* owner = nullptr);
  // A settings file that could not be written: a box titled with the save error.
  void _show_save_failure(const std::string& message, QWidget* owner = nullptr);

  // --- past days (main_window_history.cpp) -------------------------------------------
  void _open_history();
  // Reads the range and shows it in place of the live panes; they go on
  // receiving samples meanwhile.
  void _show_history(DayRange range);
  void _back_to_live();
  void _drop_history_view();
  // The history page's state across a rebuild of the widgets (a language
  // switch): taken before, put back after.
  struct HistoryState {
    DayRange range;
    std::optional<double> view_start, view_end;
    bool follow_latest = false;
  };
  std::optional<HistoryState> _history_state() const;
  void _restore_history(const std::optional<HistoryState>& state);
  // The live probes in alarm, named on the history page.
  void _refresh_live_alarms();
  void _export_history_png();
  void _export_history_csv();
  // Asks where under the rules of "Save as…", writes the export and names it
  // in the event list; a failure in a box.
  void _save_export(SaveFileRequest request, std::string_view bytes);

  Options options_;
  std::unique_ptr<EventQueue> queue_;
  std::unique_ptr<LoggerSession> session_;
  std::unique_ptr<AcquisitionWorker> worker_;
  std::unique_ptr<AlarmNotifier> notifier_;

  // Displayed texts: owned here, followed by the labels of the latest build.
  TextVar status_var_{"status_text"};
  TextVar device_var_{"device_text"};
  TextVar port_var_{"port_text"};
  TextVar fw_var_{"fw_text"};
  TextVar path_var_{"path_text"};
  TextVar current_file_var_{"current_file_text"};
  TextVar footer_var_{"footer_text"};
  TextVar session_var_{"session_text"};
  TextVar next_save_var_{"next_save_text"};
  TextVar measurements_var_{"measurements_text"};

  // Widgets of the latest build.
  QLabel* status_dot_ = nullptr;
  QComboBox* language_combo_ = nullptr;
  QComboBox* interval_combo_ = nullptr;
  QPushButton* toggle_btn_ = nullptr;
  RowTable* table_ = nullptr;
  RowTable* events_ = nullptr;
  TemperatureChart* chart_ = nullptr;  // built once, kept across language switches
  QLabel* banner_ = nullptr;       // a lost instrument, above the table
  QLabel* footer_mark_ = nullptr;  // ✓ while saving works, ⚠ otherwise
  QLabel* footer_text_ = nullptr;
  QLabel* file_label_ = nullptr;
  QCheckBox* sound_box_ = nullptr;
  QPushButton* acknowledge_btn_ = nullptr;  // shown while an alarm waits
  // The live panes (page 0) and, while past days are shown, the history page.
  QStackedWidget* pages_ = nullptr;
  HistoryView* history_view_ = nullptr;
  QPointer<HistoryChooser> history_chooser_;
  // The alarm dialog while it is open.
  QPointer<AlarmDialog> alarm_dialog_;
  // The event list as what happened, newest first; it outlives the widgets
  // and is shown again in a new language.
  std::deque<LogEntry> entries_;

  QTimer queue_timer_;
  QTimer clock_timer_;
  bool closed_ = false;
};

}  // namespace kaldo
