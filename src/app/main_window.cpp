// Start-up, the two timers and the orderly shutdown.
#include "app/main_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <variant>

#include "app/alarm_notifier.h"
#include "app/qt_language.h"
#include "app/signal_bridge.h"
#include "chart/gui/temperature_chart.h"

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

}  // namespace

MainWindow::MainWindow(Options options) : QMainWindow(nullptr), options_(std::move(options)) {
  // The default prompts speak the language chosen when they open.
  if (!options_.message_box)
    options_.message_box = [this](QWidget* owner, MessageIcon icon, const std::string& title,
                                  const std::string& body) {
      show_message_box(owner, icon, title, body, session_->settings().language);
    };
  if (!options_.ask_question)
    options_.ask_question = [this](QWidget* owner, const std::string& title,
                                   const std::string& body) {
      return ask_question(owner, title, body, session_->settings().language);
    };
  if (!options_.choose_folder)
    options_.choose_folder = [this](QWidget* owner, const std::string& title,
                                    const std::string& start) {
      return choose_folder(owner, title, start, session_->settings().language);
    };
  if (!options_.choose_save_file)
    options_.choose_save_file = [this](QWidget* owner, const SaveFileRequest& request) {
      return choose_save_file(owner, request, session_->settings().language);
    };
  if (!options_.open_url) options_.open_url = open_url;

  AppSettings settings = load_settings();
  settings.language = normalize_language(settings.language);
  SessionOptions session_options;
  session_options.clock = {options_.monotonic, options_.local_now};
  SessionView& view = *this;
  session_ = std::make_unique<LoggerSession>(std::move(settings), view, session_options);
  use_qt_translation(session_->settings().language);

  setWindowTitle(QString::fromStdString(std::string(APP_NAME) + " — " + _t("app_suffix")));
  resize(1420, 900);
  setMinimumSize(1050, 680);
  _setup_style();

  queue_ = std::make_unique<EventQueue>();
  worker_ = std::make_unique<AcquisitionWorker>(
      *queue_, options_.poll_interval_seconds.value_or(session_->settings().interval_seconds),
      options_.port_lister, options_.port_opener, options_.timings);
  notifier_ = std::make_unique<AlarmNotifier>(
      this, options_.alerts ? options_.alerts : desktop_alerts(),
      AlarmNotifier::Actions{[this] { _open_window(); }, [this] { _acknowledge(); },
                             [this] { close(); }});
  session_var_.set("00:00:00");
  next_save_var_.set("—");
  measurements_var_.set("0");

  _build_ui();
  session_->begin();  // demo mode: its list sets the chart's outage threshold
  worker_->start();

  // One-shot timers that each run re-arms, so a slow run never piles up.
  // Children, so that they are found by name like the widgets.
  queue_timer_.setParent(this);
  clock_timer_.setParent(this);
  queue_timer_.setObjectName("queue_timer");
  clock_timer_.setObjectName("clock_timer");
  queue_timer_.setSingleShot(true);
  clock_timer_.setSingleShot(true);
  connect(&queue_timer_, &QTimer::timeout, this, &MainWindow::_process_queue);
  connect(&clock_timer_, &QTimer::timeout, this, &MainWindow::_clock_tick);
  queue_timer_.start(100);
  clock_timer_.start(1000);

  add_entry({session_->local_now(), -1, EntryTag::info, "program_started", {}, {}});
}

MainWindow::~MainWindow() { _on_close(); }

// QObject::tr would hide the catalogue lookup here.
std::string MainWindow::_t(std::string_view key, const TrArgs& args) const {
  return kaldo::tr(session_->settings().language, key, args);
}

void MainWindow::_process_queue() {
  while (auto event = queue_ ? queue_->try_get() : std::nullopt) {
    // One event that fails must not stop the ones after it; there is no
    // better place to report such a failure than not at all.
    try {
      session_->handle(*event);
    } catch (...) {
    }
  }
  if (!closed_) queue_timer_.start(100);
}

void MainWindow::_clock_tick() {
  AtExit rearm{[this] {
    if (!closed_) clock_timer_.start(1000);
  }};
  session_->_clock_tick();
}

void MainWindow::_on_close() {
  if (closed_) return;
  closed_ = true;
  queue_timer_.stop();
  clock_timer_.stop();
  notifier_->close();
  // A close that comes while a prompt runs its own loop (a termination
  // signal) ends the prompt too, so no nested loop outlives the window.
  // The alarm dialog runs no loop of its own and goes with the window.
  for (QDialog* prompt : findChildren<QDialog*>()) {
    if (prompt->isVisible() &&
        (qobject_cast<QMessageBox*>(prompt) || qobject_cast<QFileDialog*>(prompt)))
      prompt->reject();
  }
  // A thread still busy on the serial line after 1.2 s is left to end on its
  // own; it never touches the queue once the worker object is gone.
  worker_->stop();
  try {
    worker_->join_for(1.2);
  } catch (...) {
  }
  // The worker is stopped, so the queue is final: readings it still holds
  // are written before the files close. Nothing else matters any more.
  while (auto event = queue_->try_get()) {
    if (!std::holds_alternative<Sampled>(*event)) continue;
    try {
      session_->handle(*event);
    } catch (...) {
    }
  }
  session_->close();
}

void MainWindow::closeEvent(QCloseEvent* event) {
  _on_close();
  event->accept();
}

int run(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(APP_NAME);
  QApplication::setApplicationVersion(APP_VERSION);
  // Destroyed after the loop, never inside the loop of a prompt that is
  // still returning into it.
  MainWindow window;
  close_on_termination_signals(&window);
  window.show();
  return app.exec();
}

}  // namespace kaldo
