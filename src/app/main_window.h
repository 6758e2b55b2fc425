// The program's top-level window: a shell of panels bound to the logging
// session it owns (src/logger, where every logging rule lives). It drives the
// session's pump and tick with its two timers, routes the language switch,
// and closes the session in order when it closes.
#pragma once

#include <QIcon>
#include <QMainWindow>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/acknowledge_dialog.h"
#include "app/app_info.h"
#include "app/mqtt_credentials.h"
#include "app/prompter.h"
#include "app/prompts.h"
#include "core/acquisition_worker.h"
#include "logger/logger_session.h"

namespace kaldo {

class AlarmNotifier;
class DailyReporter;
class AlertPlatform;
class CredentialStore;
class RemoteAlerts;
class EventList;
class ProbeTable;

// Constructs the window and runs the event loop until it is closed; returns
// the process exit code.
int run(int argc, char** argv);

// The program's icon at every size it is drawn in (from the program's
// resources; the Windows executables carry the same).
QIcon app_icon();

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
    // Asks who acknowledges the alarms waiting, and why; empty: the dialog.
    AcknowledgeFn acknowledge;
    // Tray icon, taskbar flashing and sound; empty: the desktop's own.
    std::shared_ptr<AlertPlatform> alerts;
    // Where the mail password is kept; empty: the system's store.
    std::shared_ptr<CredentialStore> credentials;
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
  void showEvent(QShowEvent* event) override;

 private:
  void setup_style();
  // The alarms waiting, acknowledged with a name and a comment.
  void acknowledge();
  // Where it last closed while that is on a screen, else the first
  // geometry that fits the screen.
  void place_window();
  // Its place and size into the settings, as it closes.
  void keep_geometry();
  // The panels, assembled.
  void build_ui();
  // session.pump() every 100 ms, session.tick() every second.
  void on_queue_timer();
  void on_clock_timer();
  void change_language(const std::string& language);
  void fit_rows_to_height();
  // From the tray: the window back from the tray or the taskbar.
  void open_window();
  // "Notifications…": the channels' dialog.
  void open_notifications();
  // The settings with the webhook's URL from the credential store.
  AppSettings with_webhook_url(AppSettings settings) const;
  void on_close();
  // While an instrument is logged, the user's answer to closing: false
  // when the window stays (minimised to the tray, or cancelled).
  bool leaving_confirmed();

  std::unique_ptr<LoggerSession> session_;
  std::unique_ptr<Prompter> prompter_;
  AcknowledgeFn acknowledge_fn_;
  std::unique_ptr<AlarmNotifier> notifier_;
  std::unique_ptr<DailyReporter> reporter_;
  // Alarms by e-mail and webhook; none when its outbox cannot be made.
  std::shared_ptr<CredentialStore> credentials_;
  std::unique_ptr<RemoteAlerts> remote_;
  std::function<LocalTime()> session_options_local_now_;  // the tests' wall clock
  MqttCredentials mqtt_credentials_;
  ProbeTable* table_ = nullptr;
  EventList* events_ = nullptr;

  QTimer queue_timer_;
  QTimer clock_timer_;
  bool closed_ = false;
  bool shown_once_ = false;
  bool asking_ = false;  // the close question is open
};

}  // namespace kaldo
