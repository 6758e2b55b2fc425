// Start-up, the panels assembled, the two timers, the language switch and
// the orderly shutdown.
#include "app/main_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QFileDialog>
#include <QFrame>
#include <QIcon>
#include <QMessageBox>
#include <QScreen>
#include <QStyle>
#include <QStyleFactory>
#include <QSystemTrayIcon>
#include <QVBoxLayout>

#include "app/acknowledge_dialog.h"
#include "app/alarm_notifier.h"
#include "app/connection_bar.h"
#include "app/event_list.h"
#include "app/footer_bar.h"
#include "app/history_panel.h"
#include "app/info_bar.h"
#include "app/leaving.h"
#include "app/live_chart.h"
#include "app/lost_banner.h"
#include "app/notify_dialog.h"
#include "app/probe_table.h"
#include "app/qt_language.h"
#include "app/signal_bridge.h"
#include "app/single_instance.h"
#include "app/sleep_inhibitor.h"
#ifdef KALDO_MQTT
#include "app/mqtt_link.h"
#endif
#include "app/toolbar.h"
#include "app/widgets.h"
#include "app/window_fit.h"
#include "chart/gui/ui_fonts.h"
#include "common/file_error.h"
#include "notify/remote_alerts.h"
#include "report/daily_reporter.h"
#include "secrets/credential_store.h"
#include "settings/autostart.h"
#include "settings/settings_damage.h"

namespace kaldo {

namespace {

// Runs `f` when the scope ends, also by an exception.
template <typename F>
struct AtExit {
  F f;
  ~AtExit() { f(); }
};
template <typename F>
AtExit(F) -> AtExit<F>;

QString window_title(std::string_view language) {
  return QString::fromStdString(std::string(APP_NAME) + " — " + kaldo::tr(language, "app_suffix"));
}

}  // namespace

QIcon app_icon() {
  QIcon icon;
  for (int size : {16, 24, 32, 48, 64, 128, 256})
    icon.addFile(QStringLiteral(":/icons/%1x%1/apps/kaldo8-pc-logger.png").arg(size));
  return icon;
}

MainWindow::MainWindow(Options options) : QMainWindow(nullptr) {
  // The default prompts speak the language chosen when they open.
  PromptFns prompts{options.message_box,      options.ask_question, options.choose_folder,
                    options.choose_save_file, options.open_url,     options.ask_choice};
  if (!prompts.message_box)
    prompts.message_box = [this](QWidget* owner, MessageIcon icon, const std::string& title,
                                 const std::string& body) {
      show_message_box(owner, icon, title, body, session_->settings().language);
    };
  if (!prompts.ask_question)
    prompts.ask_question = [this](QWidget* owner, const std::string& title,
                                  const std::string& body) {
      return ask_question(owner, title, body, session_->settings().language);
    };
  if (!prompts.choose_folder)
    prompts.choose_folder = [this](QWidget* owner, const std::string& title,
                                   const std::string& start) {
      return choose_folder(owner, title, start, session_->settings().language);
    };
  if (!prompts.choose_save_file)
    prompts.choose_save_file = [this](QWidget* owner, const SaveFileRequest& request) {
      return choose_save_file(owner, request, session_->settings().language);
    };
  if (!prompts.open_url) prompts.open_url = open_url;
  if (!prompts.ask_choice) prompts.ask_choice = ask_choice;

  CheckedSettings checked = load_settings_checked();
  AppSettings settings = std::move(checked.settings);
  settings.language = normalize_language(settings.language);
  SessionOptions session_options;
  session_options.settings_damage = checked.damage;
  session_options.run_marker_dir = settings_file().parent_path();
  session_options.settings_file = settings_file();
  session_options.clock = {options.monotonic, options.local_now};
  session_options_local_now_ = options.local_now;
  session_options.port_lister = options.port_lister;
  session_options.port_opener = options.port_opener;
  session_options.timings = options.timings;
  session_options.poll_interval_seconds = options.poll_interval_seconds;
  session_ = std::make_unique<LoggerSession>(std::move(settings), std::move(session_options));
  acknowledge_fn_ = options.acknowledge ? options.acknowledge : ask_acknowledgement;
  prompter_ =
      std::make_unique<Prompter>(this, *session_, std::move(prompts), [this] { return closed_; });
  use_qt_translation(session_->settings().language);

  setWindowTitle(window_title(session_->settings().language));
  // Down to a minimum that a 1920 x 1080 screen at 150 % still shows whole.
  setMinimumSize(1050, 600);
  place_window();
  setup_style();

  mqtt_credentials_ = std::move(options.mqtt_credentials);
  notifier_ = std::make_unique<AlarmNotifier>(
      *session_, this, options.alerts ? options.alerts : desktop_alerts(),
      AlarmNotifier::Actions{[this] { open_window(); }, [this] { acknowledge(); },
                             [this] { close(); }});
  // Alarms for someone away: its outbox beside the settings file.
  const std::filesystem::path settings_folder = settings_file().parent_path();
  credentials_ = options.credentials;
  if (!credentials_) credentials_ = system_credential_store(settings_folder / "credentials");
  // The broker's password in the same store as the mail's.
  if (!mqtt_credentials_.read && !mqtt_credentials_.write) {
    std::shared_ptr<CredentialStore> store = credentials_;
    mqtt_credentials_.read = [store](const std::string& account) {
      try {
        return store->read(MQTT_CREDENTIAL_SERVICE, account);
      } catch (const std::exception&) {
        return std::optional<std::string>{};
      }
    };
    mqtt_credentials_.write = [store](const std::string& account,
                                      const std::string& secret) -> std::optional<std::string> {
      try {
        store->write(MQTT_CREDENTIAL_SERVICE, account, secret);
        return std::nullopt;
      } catch (const std::exception& e) {
        return e.what();
      }
    };
  }
  std::optional<std::string> remote_error;
  try {
    RemoteAlertsOptions remote;
    remote.outbox_folder = settings_folder / "outbox";
    remote.credentials = credentials_.get();
    remote.monotonic = options.monotonic;
    remote.local_now = options.local_now;
    remote.note = [this](const NotifyNote& n) {
      session_->add_note(n.key, n.tag, n.args, n.detail);
    };
    remote_ =
        std::make_unique<RemoteAlerts>(with_webhook_url(session_->settings()), std::move(remote));
    session_->add_listener(*remote_);
  } catch (const std::exception& e) {
    remote_error = e.what();
  }
  build_ui();
  // The desktop session ends (on Windows WM_QUERYENDSESSION, then
  // WM_ENDSESSION): never refused, never asked about.
  connect(qApp, &QGuiApplication::commitDataRequest, this, [this] { close_in_order(); });
  connect(qApp, &QCoreApplication::aboutToQuit, this, [this] { close_in_order(); });
  qApp->installEventFilter(this);
  // The panels are bound: demo mode, "program started", then the acquisition thread.
  session_->start();
  reporter_ = std::make_unique<DailyReporter>(*session_, std::string(APP_NAME) + " " + APP_VERSION);
  if (remote_error)
    session_->add_note("notify_outbox_unwritable", EntryTag::alarm, {}, *remote_error);

  // One-shot timers that each run re-arms, so a slow run never piles up.
  // Children, so that they are found by name like the widgets.
  queue_timer_.setParent(this);
  clock_timer_.setParent(this);
  queue_timer_.setObjectName("queue_timer");
  clock_timer_.setObjectName("clock_timer");
  queue_timer_.setSingleShot(true);
  clock_timer_.setSingleShot(true);
  connect(&queue_timer_, &QTimer::timeout, this, &MainWindow::on_queue_timer);
  connect(&clock_timer_, &QTimer::timeout, this, &MainWindow::on_clock_timer);
  queue_timer_.start(100);
  clock_timer_.start(1000);

  // Thresholds that were in a damaged file are not silently off: said at
  // once, once the loop runs, so that logging goes on while the box waits.
  if (checked.damage) {
    QTimer::singleShot(0, this, [this, damage = *checked.damage] {
      if (closed_) return;
      const SettingsDamageMessage m =
          settings_damage_message(damage, session_->settings(), session_->settings().language);
      prompter_->message(
          damage.in_use == SettingsInUse::defaults ? MessageIcon::error : MessageIcon::warning,
          m.title, m.body);
    });
  }
}

void MainWindow::place_window() {
  QList<QRect> screens;
  for (const QScreen* each : QGuiApplication::screens()) screens << each->availableGeometry();
  // Where it was when it last closed, while that is still on a screen.
  if (const auto& saved = session_->settings().window) {
    const QRect was(saved->x, saved->y, saved->width, saved->height);
    if (const auto restored = restored_window_geometry(was, minimumSize(), screens)) {
      setGeometry(*restored);
      if (saved->maximized) setWindowState(windowState() | Qt::WindowMaximized);
      return;
    }
  }
  // 1420 x 900 where the screen has the room; cut to it where it has not
  // (a laptop at 150 %).
  if (const QScreen* shown_on = screen())
    setGeometry(
        first_window_geometry(QSize(1420, 900), minimumSize(), shown_on->availableGeometry()));
  else
    resize(1420, 900);
}

void MainWindow::keep_geometry() {
  // Only a window that was on the screen has a place worth keeping.
  if (!shown_once_) return;
  const QRect normal = isMaximized() || isMinimized() ? normalGeometry() : geometry();
  if (normal.isEmpty()) return;
  session_->set_window_geometry(
      {normal.x(), normal.y(), normal.width(), normal.height(), isMaximized()});
}

void MainWindow::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  shown_once_ = true;
}

MainWindow::~MainWindow() {
  on_close();
  // The panels and the notifier are the session's listeners: gone before it.
  delete takeCentralWidget();
  notifier_.reset();
  reporter_.reset();
  if (remote_) session_->remove_listener(*remote_);
  remote_.reset();
}

void MainWindow::acknowledge() {
  if (closed_ || !session_->alerts().unacknowledged()) return;
  const std::string language = session_->settings().language;
  AcknowledgeRequest request;
  request.language = language;
  request.name = session_->settings().acknowledged_by;
  for (const Alarm& alarm : session_->alerts().standing()) {
    if (alarm.acknowledged) continue;
    std::string text = alarm.probe == INSTRUMENT_ALERT ? kaldo::tr(language, "lost_state")
                       : alarm.probe == RECORDING_ALERT
                           ? kaldo::tr(language, "not_saving_state")
                           : probe_label(session_->settings().alarms, alarm.probe) + ": " +
                                 kaldo::tr(language, status_catalogue_key(alarm.status));
    if (alarm.cleared) text += " (" + kaldo::tr(language, "ack_cleared") + ")";
    request.alarms.push_back(std::move(text));
  }
  request.submit = [this, language](const std::string& who,
                                    const std::string& comment) -> std::optional<std::string> {
    const LoggerSession::AcknowledgeResult result = session_->acknowledge_alarms(who, comment);
    if (!result.refused) return std::nullopt;
    return kaldo::tr(language, ack_refusal_key(*result.refused),
                     {{"max", std::to_string(ack_refusal_max(*result.refused))}});
  };
  acknowledge_fn_(this, request);
}

void MainWindow::setup_style() {
  // The platform's own theme where Qt has one; Fusion with its light palette
  // elsewhere, so the row colours read the same on every desktop.
  const QStringList available = QStyleFactory::keys();
  QString chosen;
  for (const char* native : {"windows11", "windowsvista", "macos"}) {
    if (available.contains(QString::fromLatin1(native), Qt::CaseInsensitive)) {
      chosen = QString::fromLatin1(native);
      break;
    }
  }
  const bool native = !chosen.isEmpty();
  if (!native) chosen = QStringLiteral("Fusion");
  if (QApplication::style()->name().compare(chosen, Qt::CaseInsensitive) != 0) {
    if (QStyle* style = QApplication::setStyle(chosen); style && !native)
      QApplication::setPalette(style->standardPalette());
  }
  QApplication::setFont(ui_font(UI_FONT_FAMILY, 9));
}

void MainWindow::build_ui() {
  LoggerSession& s = *session_;
  auto* root = new QWidget;
  auto* column = new QVBoxLayout(root);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  // Top area: status row, info row, toolbar.
  auto* top = new QFrame;
  auto* top_column = new QVBoxLayout(top);
  top_column->setContentsMargins(14, 10, 14, 6);
  top_column->setSpacing(0);
  auto* connection = new ConnectionBar(s);
  connect(connection, &ConnectionBar::language_chosen, this,
          [this](const QString& code) { change_language(code.toStdString()); });
  top_column->addWidget(connection);
  top_column->addSpacing(8);
  top_column->addWidget(new InfoBar(s, *prompter_));
  top_column->addSpacing(9);
  auto* toolbar = new Toolbar(s, *prompter_);
  top_column->addWidget(toolbar);
  column->addWidget(top);

  column->addSpacing(4);
  auto* rule = new QFrame;
  rule->setFrameShape(QFrame::HLine);
  rule->setFrameShadow(QFrame::Sunken);
  column->addWidget(rule);
  column->addWidget(new LostBanner(s, root));

  // Probe table and event list side by side; extra width goes 3 to 2.
  auto* panes = new QWidget;
  auto* panes_row = new QHBoxLayout(panes);
  panes_row->setContentsMargins(14, 10, 14, 8);
  auto* splitter = new WeightedSplitter;
  splitter->set_weights({3, 2});
  table_ = new ProbeTable(s, ROW_HEIGHT);
  splitter->addWidget(table_);
  events_ = new EventList(s, ROW_HEIGHT, [this] { acknowledge(); });
  splitter->addWidget(events_);
  splitter->setStretchFactor(0, 3);
  splitter->setStretchFactor(1, 2);
  panes_row->addWidget(splitter);
  panes->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  // The live panes and chart are one page; past days take their place.
  auto* live_page = new QWidget;
  auto* live_column = new QVBoxLayout(live_page);
  live_column->setContentsMargins(0, 0, 0, 0);
  live_column->setSpacing(0);
  live_column->addWidget(panes);
  live_column->addWidget(new LiveChart(s), 1);
  auto* pages = new HistoryPanel(s, *prompter_, live_page);
  connect(toolbar, &Toolbar::history_requested, pages, [pages] { pages->open_chooser(); });
  connect(toolbar, &Toolbar::notifications_requested, this, &MainWindow::open_notifications);
  column->addWidget(pages, 1);

#ifdef KALDO_MQTT
  // The MQTT link's state closes the footer's row; a click opens its settings.
  auto* footer = new QWidget;
  auto* footer_row = new QHBoxLayout(footer);
  footer_row->setContentsMargins(0, 0, 14, 0);
  footer_row->setSpacing(0);
  footer_row->addWidget(new FooterBar(s, *prompter_), 1);
  footer_row->addWidget(new MqttLink(s, mqtt_credentials_));
  column->addWidget(footer);
#else
  column->addWidget(new FooterBar(s, *prompter_));
#endif
  setCentralWidget(root);
  fit_rows_to_height();
}

AppSettings MainWindow::with_webhook_url(AppSettings settings) const {
  if (settings.notify.webhook_url.empty()) {
    try {
      settings.notify.webhook_url =
          credentials_->read(WEBHOOK_SERVICE, WEBHOOK_ACCOUNT).value_or(std::string());
    } catch (const CredentialError&) {
      // No store to read: no webhook until its URL is given again.
    }
  }
  return settings;
}

void MainWindow::open_notifications() {
  if (auto* open = findChild<NotifyDialog*>("notify_dialog", Qt::FindChildrenRecursively)) {
    open->raise();
    open->activateWindow();
    return;
  }
  NotifyDialog::Hooks hooks;
  const std::string host = remote_ ? remote_->host() : std::string();
  std::function<LocalTime()> now = session_options_local_now_;
  hooks.send_test = [host, now](const AppSettings& s, const std::string& password, Channel c) {
    return send_test_message(s, password, c, host, now ? now() : local_now());
  };
  std::shared_ptr<CredentialStore> store = credentials_;
  hooks.save = [this, store](
                   const AppSettings& s,
                   const std::optional<std::string>& password) -> std::optional<std::string> {
    try {
      if (password) store->write(MAIL_PASSWORD_SERVICE, mail_password_account(s.notify), *password);
      if (s.notify.webhook_url.empty())
        store->remove(WEBHOOK_SERVICE, WEBHOOK_ACCOUNT);
      else
        store->write(WEBHOOK_SERVICE, WEBHOOK_ACCOUNT, s.notify.webhook_url);
    } catch (const CredentialError& e) {
      return std::string(e.what());
    }
    std::optional<std::string> failure = session_->set_notifications(s.site_name, s.notify);
    if (remote_) remote_->configure(session_->settings());
    return failure;
  };
  hooks.kept_password = [store](const NotifySettings& n) -> std::optional<std::string> {
    try {
      return store->read(MAIL_PASSWORD_SERVICE, mail_password_account(n));
    } catch (const CredentialError&) {
      return std::nullopt;
    }
  };
  if (remote_) hooks.status = [this] { return remote_->sender().status(); };
  hooks.store = store->kind();
  hooks.store_path = path_to_utf8(settings_file().parent_path() / "credentials");
  hooks.host = host;
  // Over the alarm dialog it is opened from.
  QWidget* owner = QApplication::activeModalWidget() ? QApplication::activeModalWidget() : this;
  auto* dialog = new NotifyDialog(owner, with_webhook_url(session_->settings()), std::move(hooks));
  dialog->setObjectName("notify_dialog");
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->show();
}

void MainWindow::on_queue_timer() {
  // One event that fails must not stop the timer; there is no better place
  // to report such a failure than not at all.
  try {
    session_->pump();
  } catch (...) {
  }
  if (!closed_) queue_timer_.start(100);
}

void MainWindow::on_clock_timer() {
  AtExit rearm{[this] {
    if (!closed_) clock_timer_.start(1000);
  }};
  session_->tick();
}

void MainWindow::change_language(const std::string& chosen) {
  const std::string language = normalize_language(chosen);
  if (language == session_->settings().language) return;
  // The switch goes on; the box at the end tells the user it was not kept.
  const std::optional<std::string> failure = session_->set_language(language);
  // Refused (its audit row could not be written): the language stays.
  if (session_->settings().language != language) {
    if (failure) prompter_->save_failure(*failure);
    return;
  }
  // Qt's own texts follow. Its new translators post the LanguageChange on
  // which every panel retranslates in place; delivered now, so that no text
  // of the old language is left standing.
  use_qt_translation(language);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
  fit_rows_to_height();
  if (failure) prompter_->save_failure(*failure);
}

void MainWindow::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  fit_rows_to_height();
}

void MainWindow::fit_rows_to_height() {
  // Near the minimum window height the chart would get less than it needs to
  // draw its time axis; the two lists then give up row height (never a row)
  // until everything fits. At ordinary sizes the rows keep their full height.
  if (!table_ || !events_ || !centralWidget() || !centralWidget()->layout()) return;
  QWidget* root = centralWidget();
  RowTable* list = events_->table();
  const auto with_rows = [&](int row) {
    // Size hints are cached per layout; a new row height must reach them now.
    // An unchanged one keeps the cache: a whole layout pass is most of what
    // this costs at start-up and on every resize.
    if (row != table_->row_height() || row != list->row_height()) {
      table_->set_row_height(row);
      list->set_row_height(row);
      for (QLayout* layout : root->findChildren<QLayout*>()) layout->invalidate();
      root->layout()->invalidate();
    }
    return root->layout()->sizeHint().height();
  };
  const int available = height();
  int row = ROW_HEIGHT;
  int needed = with_rows(row);
  while (needed > available && row > MIN_ROW_HEIGHT) needed = with_rows(--row);
}

void MainWindow::bring_forward() { open_window(); }

void MainWindow::open_window() {
  if (closed_) return;
  setWindowState(windowState() & ~Qt::WindowMinimized);
  show();
  raise();
  activateWindow();
}

void MainWindow::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  if (event->type() == QEvent::LanguageChange && session_)
    setWindowTitle(window_title(session_->settings().language));
  // Minimised with a tray to come back from: out of the taskbar. Logging
  // goes on; the tray menu opens the window again. Hidden once the state
  // change is over, which some window managers need.
  if (event->type() == QEvent::WindowStateChange && isMinimized() && !closed_ && notifier_ &&
      notifier_->has_tray()) {
    QTimer::singleShot(0, this, [this] {
      if (isMinimized() && !closed_) hide();
    });
  }
}

void MainWindow::on_close() {
  if (closed_) return;
  closed_ = true;
  queue_timer_.stop();
  clock_timer_.stop();
  notifier_->close();
  // Written with the settings before the session ends; a failure to write
  // costs only the place, so it is not told.
  keep_geometry();
  // A close that comes while a prompt runs its own loop (a termination
  // signal) ends the prompt too, so no nested loop outlives the window.
  // The alarm dialog runs no loop of its own and goes with the window.
  for (QDialog* prompt : findChildren<QDialog*>()) {
    if (prompt->isVisible() &&
        (qobject_cast<QMessageBox*>(prompt) || qobject_cast<QFileDialog*>(prompt)))
      prompt->reject();
  }
  // The worker stopped, the readings it left written, the files closed.
  session_->shutdown();
}

void MainWindow::close_in_order() {
  // Closed before the window is: a question that is open returns into a
  // closed window, and the close it came from goes through.
  on_close();
  close();
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == qApp && event->type() == QEvent::Quit) close_in_order();
  return QMainWindow::eventFilter(watched, event);
}

bool MainWindow::leaving_confirmed() {
  // The question already open answers for this close too.
  if (asking_) return false;
  if (!records_instrument(session_->state())) return true;
  const LeaveQuestion question =
      leave_question(session_->settings().language, notifier_->has_tray());
  asking_ = true;
  const int index = prompter_->choose(question.request);
  asking_ = false;
  // Ended from outside meanwhile: closed already, in order.
  if (closed_) return true;
  switch (question.answer(index)) {
    case LeaveAnswer::minimise:
      hide();
      return false;
    case LeaveAnswer::stop_and_close:
      return true;
    case LeaveAnswer::cancel:
      break;
  }
  return false;
}

void MainWindow::closeEvent(QCloseEvent* event) {
  if (!closed_ && !leaving_confirmed()) {
    event->ignore();
    return;
  }
  on_close();
  event->accept();
  // A window hidden in the tray ends no loop when it closes: the program
  // ends all the same, once this close is through.
  QTimer::singleShot(0, qApp, [] { QCoreApplication::quit(); });
}

int run(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(APP_NAME);
  QApplication::setApplicationVersion(APP_VERSION);
  QApplication::setWindowIcon(app_icon());
  // The desktop entry of scripts/desktop-entry.sh, so that Linux desktops
  // show its icon and name for the window.
  QGuiApplication::setDesktopFileName(QStringLiteral("kaldo8-pc-logger"));
  // One copy per user: a later start brings the running one forward and
  // ends, before it reads, writes or opens anything else.
  SingleInstance instance(settings_file().parent_path());
  const SingleInstance::Start start = instance.start();
  if (start.role == SingleInstance::Role::handed_over) return 0;
  if (start.role != SingleInstance::Role::first) {
    const std::string language = normalize_language(load_settings().language);
    show_message_box(nullptr, MessageIcon::error, APP_NAME, instance.refusal_text(language, start),
                     language);
    return 1;
  }
  // Destroyed after the loop, never inside the loop of a prompt that is
  // still returning into it.
  MainWindow window;
  QObject::connect(&instance, &SingleInstance::show_requested, &window,
                   [&window] { window.bring_forward(); });
  // Logging an instrument keeps the computer from sleeping.
  SleepInhibitor awake(make_sleep_lock(tr(window.session().settings().language, "sleep_reason")));
  window.session().add_listener(awake);
  close_on_termination_signals(&window, [&window] { window.close_in_order(); });
  // Started at login: logging at once, the window out of the way.
  bool at_login = false;
  for (int i = 1; i < argc; ++i)
    at_login = at_login || std::string_view(argv[i]) == AUTOSTART_ARGUMENT;
  if (!at_login)
    window.show();
  else if (!QSystemTrayIcon::isSystemTrayAvailable())
    window.showMinimized();  // a tray that comes late at login must not hide it for good
  const int code = app.exec();
  window.session().remove_listener(awake);
  return code;
}

}  // namespace kaldo
