// The program's top-level window and the controller of everything else: it
// owns the settings, the day's files, the acquisition worker and its event
// queue, and shows the probe table, the event list and the chart. Its
// operations are split over main_window_*.cpp by concern.
#pragma once

#include <QMainWindow>
#include <QPointer>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/prompts.h"
#include "app/text_var.h"
#include "common/local_time.h"
#include "core/acquisition_worker.h"
#include "core/device.h"
#include "core/event_queue.h"
#include "i18n/i18n.h"
#include "settings/settings.h"
#include "storage/sample.h"

class QComboBox;
class QLabel;
class QPushButton;
class QTreeWidgetItem;

namespace kaldo {

class AlarmDialog;
class DailyStorage;
class RowTable;
class TemperatureChart;

inline constexpr const char* APP_NAME = "ORVIK KALDO8 PC Logger";
inline constexpr const char* APP_VERSION = "1.0.0-rc3";
inline constexpr const char* BUILD_DATE = "2026-08-22";

// Constructs the window and runs the event loop until it is closed; returns
// the process exit code.
int run(int argc, char** argv);

class MainWindow : public QMainWindow {
  Q_OBJECT

 public:
  static constexpr double DEMO_STEP_SECONDS = 2.0;
  static constexpr std::size_t DEMO_SAMPLE_CAP = 1200;
  static constexpr int MAX_EVENTS = 100;
  static constexpr int ROW_HEIGHT = 29;
  // Rows give up height down to this when the window is too short for the
  // chart to lay out whole.
  static constexpr int MIN_ROW_HEIGHT = 20;

  // What tests replace: the worker's ports, the monotonic clock and every
  // modal prompt (empty: the platform's own).
  struct Options {
    PortLister port_lister;             // empty: the platform's ports
    PortOpener port_opener;             // empty: the platform's serial access
    std::function<double()> monotonic;  // empty: monotonic_seconds
    MessageBoxFn message_box;
    FolderChooserFn choose_folder;
    SaveFileChooserFn choose_save_file;
    UrlOpenerFn open_url;
  };

  explicit MainWindow(Options options = {});
  ~MainWindow() override;

  // --- start-up, clock and shutdown ---------------------------------------
  std::string _t(std::string_view key, const TrArgs& args = {}) const;
  static std::string _fmt_elapsed(double seconds);
  void _clock_tick();
  void _on_close();

  // --- layout and language --------------------------------------------------
  void _setup_style();
  void _build_ui();
  std::string _interval_label(int seconds) const;
  std::string _alarm_text(bool enabled, double value) const;
  void _update_toggle_button();
  void _set_connection_state(const std::string& text, const QColor& color);
  void _refresh_connection_labels();
  // Returns the new row's id.
  int _add_event(const std::string& text, const std::string& probe = "—",
                 const std::string& tag = "info");
  void _change_language();

  // --- probe status -----------------------------------------------------------
  std::vector<std::string> _evaluate_statuses(const std::vector<std::optional<double>>& temps,
                                              const std::vector<bool>& present,
                                              const std::vector<bool>& valid) const;
  std::string _status_display(const std::string& status) const;
  void _refresh_table(const Sample& sample);
  void _handle_alarm_transitions(const Sample& sample, bool persist);

  // --- demo mode --------------------------------------------------------------
  std::vector<Sample> _make_demo_history() const;
  void _append_demo_sample();
  void _enter_demo(bool initial = false);
  // The synthetic reading of all eight probes at phase `phase` (radians).
  static Sample _demo_sample(LocalTime timestamp, double phase);

  // --- device events and logging control -------------------------------------
  void _process_queue();
  void _handle_connected(const DeviceInfo& info);
  void _handle_sample(const StateSnapshot& snapshot);
  std::filesystem::path _current_daily_path() const;
  void _ensure_storage(bool load_chart = false);
  void _load_existing_real_chart();
  void _refresh_footer();
  void _toggle_logging();
  void _start_logging();
  void _stop_logging();
  void _change_interval();

  // --- dialogs and file actions -------------------------------------------------
  void _open_alarm_dialog();
  // The alarm dialog's save action; false when the settings file could not
  // be written (the dialog then stays open).
  bool _save_alarms(const std::vector<AlarmSetting>& alarms);
  void _choose_data_dir();
  void _save_as();
  void _open_folder();
  void _show_about();

  // --- state: one record shared by all operations, on the UI thread only ------
  AppSettings settings;
  std::unique_ptr<DailyStorage> storage;
  std::unique_ptr<EventQueue> queue;
  std::unique_ptr<AcquisitionWorker> worker;
  bool logging_active = true;
  std::optional<double> session_started_at;
  double session_elapsed_when_stopped = 0.0;
  std::optional<double> last_saved_monotonic;
  int measurement_count = 0;
  std::optional<DeviceInfo> device;
  bool demo_mode = true;
  std::vector<std::string> last_alarm_status;
  std::optional<Sample> last_sample;
  std::vector<Sample> _demo_samples;
  double _demo_last_tick = 0.0;

  // Displayed texts: owned here, followed by the labels of the latest build.
  TextVar status_var;
  TextVar device_var;
  TextVar port_var;
  TextVar fw_var;
  TextVar path_var;
  TextVar current_file_var;
  TextVar footer_var;
  TextVar session_var;
  TextVar next_save_var;
  TextVar measurements_var;

  // Widgets of the latest build.
  QLabel* status_dot = nullptr;
  QComboBox* language_combo = nullptr;
  QComboBox* interval_combo = nullptr;
  QPushButton* toggle_btn = nullptr;
  RowTable* table = nullptr;
  RowTable* events = nullptr;
  TemperatureChart* chart = nullptr;
  // The alarm dialog while it is open.
  QPointer<AlarmDialog> alarm_dialog;

  // The timers, exposed so that tests can see them armed.
  QTimer* queue_timer() { return &queue_timer_; }
  QTimer* clock_timer() { return &clock_timer_; }
  double monotonic() const { return monotonic_(); }
  // True once the window has been closed: actions returning from a prompt
  // then stop.
  bool closed() const { return closed_; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QTreeWidgetItem* _table_row(int probe) const;
  void _fit_rows_to_height();
  void _message(MessageIcon icon, const std::string& title, const std::string& body,
                QWidget* owner = nullptr);
  // Writes the settings file; the error's text when it could not. The change
  // stays in force for this run either way.
  std::optional<std::string> _keep_settings();
  // A settings file that could not be written: a box titled with the save error.
  void _show_save_failure(const std::string& message, QWidget* owner = nullptr);

  Options options_;
  std::function<double()> monotonic_;
  QTimer queue_timer_;
  QTimer clock_timer_;
  bool closed_ = false;
  int next_event_id_ = 1;
};

}  // namespace kaldo
