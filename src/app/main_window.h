// The program's top-level window: a shell of panels bound to the logging
// session it owns (src/logger, where every logging rule lives). It drives the
// session's pump and tick with its two timers, routes the language switch,
// and closes the session in order when it closes.
#pragma once

#include <QMainWindow>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/app_info.h"
#include "app/mqtt_credentials.h"
#include "app/prompter.h"
#include "app/prompts.h"
#include "core/acquisition_worker.h"
#include "logger/logger_session.h"

namespace kaldo {

class AlarmNotifier;
class AlertPlatform;
class EventList;
class ProbeTable;

// Constructs the window and runs the event loop until it is closed; returns
// the process exit code.
int run(int argc, char** argv);

class MainWindow : public QMainWindow {
  Q_OBJECT

 public:
  static constexpr int ROW_HEIGHT = 29;
  // Rows give up height down to this when the window is too short for the
  // chart to lay out whole.
  static constexpr int MIN_ROW_HEIGHT = 20;

  // What tests replace: the worker's ports, the clocks and every modal
  // prompt (empty: the platform's own).
  struct Options {
    PortLister port_lister;      // empty: the platform's ports
    PortOpener port_opener;      // empty: the platform's serial access
    AcquisitionTimings timings;  // the worker's waits and windows
    // Polls more often than any interval a user can choose (tests only).
    std::optional<int> poll_interval_seconds;
    std::function<double()> monotonic;     // empty: monotonic_seconds
    std::function<LocalTime()> local_now;  // empty: the wall clock
    MessageBoxFn message_box;
    QuestionFn ask_question;
    ChoiceFn ask_choice;
    FolderChooserFn choose_folder;
    SaveFileChooserFn choose_save_file;
    UrlOpenerFn open_url;
    // Tray icon, taskbar flashing and sound; empty: the desktop's own.
    std::shared_ptr<AlertPlatform> alerts;
    // The system's credential store for the MQTT password; empty: none.
    MqttCredentials mqtt_credentials;
  };

  explicit MainWindow(Options options = {});
  ~MainWindow() override;

  // The session it shows; tests drive it (pump, tick) and reach its queue
  // through SessionTestAccess. Widgets are found by object name.
  LoggerSession& session() { return *session_; }
  const LoggerSession& session() const { return *session_; }
  // True once the window has been closed: actions returning from a prompt
  // then stop.
  bool closed() const { return closed_; }
  // A later start of the program asked for this one: back from the tray or
  // the taskbar, in front.
  void bring_forward();
  // Closes in order without a question: a termination signal, the end of
  // the desktop session. Also ends a question that is open.
  void close_in_order();

 protected:
  void closeEvent(QCloseEvent* event) override;
  // The application asked to quit from outside (on Windows WM_CLOSE to the
  // tray's own window, as taskkill sends): an end like a termination signal.
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void setup_style();
  // The panels, assembled.
  void build_ui();
  // session.pump() every 100 ms, session.tick() every second.
  void on_queue_timer();
  void on_clock_timer();
  void change_language(const std::string& language);
  void fit_rows_to_height();
  // From the tray: the window back from the tray or the taskbar.
  void open_window();
  void on_close();
  // While an instrument is logged, the user's answer to closing: false
  // when the window stays (minimised to the tray, or cancelled).
  bool leaving_confirmed();

  std::unique_ptr<LoggerSession> session_;
  std::unique_ptr<Prompter> prompter_;
  std::unique_ptr<AlarmNotifier> notifier_;
  MqttCredentials mqtt_credentials_;
  ProbeTable* table_ = nullptr;
  EventList* events_ = nullptr;

  QTimer queue_timer_;
  QTimer clock_timer_;
  bool closed_ = false;
  bool asking_ = false;  // the close question is open
};

}  // namespace kaldo
