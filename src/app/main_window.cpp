// Start-up, the one-second clock and the orderly shutdown.
#include "app/main_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <cmath>
#include <cstdio>

#include "app/signal_bridge.h"
#include "chart/gui/temperature_chart.h"
#include "common/file_error.h"
#include "storage/daily_storage.h"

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

MainWindow::MainWindow(Options options)
    : QMainWindow(nullptr),
      options_(std::move(options)),
      monotonic_(options_.monotonic ? options_.monotonic
                                    : std::function<double()>(monotonic_seconds)) {
  if (!options_.message_box) options_.message_box = show_message_box;
  if (!options_.choose_folder) options_.choose_folder = choose_folder;
  if (!options_.choose_save_file) options_.choose_save_file = choose_save_file;
  if (!options_.open_url) options_.open_url = open_url;
  settings = load_settings();
  settings.language = normalize_language(settings.language);
  setWindowTitle(QString::fromStdString(std::string(APP_NAME) + " — " + _t("app_suffix")));
  resize(1420, 900);
  setMinimumSize(1050, 680);
  _setup_style();

  storage = std::make_unique<DailyStorage>(path_from_utf8(settings.data_dir), "KALDO8");
  queue = std::make_unique<EventQueue>();
  worker = std::make_unique<AcquisitionWorker>(*queue, settings.interval_seconds,
                                               options_.port_lister, options_.port_opener);

  logging_active = true;
  session_started_at = monotonic_();
  session_elapsed_when_stopped = 0.0;
  last_saved_monotonic.reset();
  measurement_count = 0;
  device.reset();
  demo_mode = true;
  last_alarm_status.assign(MAX_PROBES, std::string());
  last_sample.reset();
  _demo_samples.clear();
  _demo_last_tick = 0.0;
  path_var.set(settings.data_dir);
  session_var.set("00:00:00");
  next_save_var.set("—");
  measurements_var.set("0");

  _build_ui();
  chart->set_alarms(settings.alarms);
  _enter_demo(true);
  worker->start();

  // One-shot timers that each run re-arms, so a slow run never piles up.
  queue_timer_.setSingleShot(true);
  clock_timer_.setSingleShot(true);
  connect(&queue_timer_, &QTimer::timeout, this, &MainWindow::_process_queue);
  connect(&clock_timer_, &QTimer::timeout, this, &MainWindow::_clock_tick);
  queue_timer_.start(100);
  clock_timer_.start(1000);

  _add_event(_t("program_started"));
}

MainWindow::~MainWindow() { _on_close(); }

// QObject::tr would hide the catalogue lookup here.
std::string MainWindow::_t(std::string_view key, const TrArgs& args) const {
  return kaldo::tr(settings.language, key, args);
}

std::string MainWindow::_fmt_elapsed(double seconds) {
  // Whole seconds, fraction dropped; negative (and NaN) counts as zero.
  constexpr double LIMIT = 1e15;
  const long long s =
      seconds > 0 ? static_cast<long long>(std::trunc(std::min(seconds, LIMIT))) : 0;
  char text[40];
  std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld", s / 3600, (s % 3600) / 60, s % 60);
  return text;
}

void MainWindow::_clock_tick() {
  AtExit rearm{[this] {
    if (!closed_) clock_timer_.start(1000);
  }};
  const double now = monotonic_();

  if (logging_active && session_started_at)
    session_var.set(_fmt_elapsed(now - *session_started_at));
  else if (!logging_active)
    session_var.set(_fmt_elapsed(session_elapsed_when_stopped));

  if (demo_mode) {
    next_save_var.set(_t("demo"));
    if (now - _demo_last_tick >= DEMO_STEP_SECONDS) {
      _demo_last_tick = now;
      _append_demo_sample();
    }
  } else if (logging_active) {
    try {
      const auto old_date = storage->current_date;
      _ensure_storage(false);
      if (old_date && storage->current_date != old_date) _add_event(_t("midnight_file"));
    } catch (const std::exception& e) {
      footer_var.set(_t("save_error") + ": " + e.what());
    }
    long long remain = 0;
    if (last_saved_monotonic) {
      // Half-way values go to the even neighbour.
      const double r = std::nearbyint(settings.interval_seconds - (now - *last_saved_monotonic));
      remain = r > 0 ? static_cast<long long>(r) : 0;
    }
    next_save_var.set(std::to_string(remain) + " " + _t("seconds"));
  } else {
    next_save_var.set("—");
  }
}

void MainWindow::_on_close() {
  if (closed_) return;
  closed_ = true;
  queue_timer_.stop();
  clock_timer_.stop();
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
  worker->stop();
  try {
    worker->join_for(1.2);
  } catch (...) {
  }
  storage->close();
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
