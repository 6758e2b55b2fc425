// Events from the acquisition thread, the day's files and the logging toggle.
#include <QComboBox>
#include <variant>

#include "app/main_window.h"
#include "chart/gui/temperature_chart.h"
#include "common/file_error.h"
#include "storage/daily_storage.h"
#include "storage/day_reader.h"

namespace kaldo {

namespace {
std::string file_name_or_dash(const std::optional<std::filesystem::path>& path) {
  return path ? path_to_utf8(path->filename()) : std::string("—");
}
}  // namespace

void MainWindow::_process_queue() {
  while (auto event = queue ? queue->try_get() : std::nullopt) {
    // One event that fails must not stop the ones after it.
    try {
      const std::string& kind = event->kind;
      if (kind == "searching") {
        if (!device) _refresh_connection_labels();
      } else if (kind == "not_found") {
        _refresh_connection_labels();
      } else if (kind == "disconnected") {
        _add_event(_t("disconnected"), "—", "warn");
        _enter_demo();
      } else if (kind == "poll_warning") {
        if (const int* count = std::get_if<int>(&event->payload); count && *count == 1)
          _add_event(_t("poll_retry"), "—", "warn");
      }
      // "connected" and "sample" arrive with the live-data handling (not yet
      // here); like "debug_error" they are dropped until then.
    } catch (const std::exception&) {
    }
  }
  if (!closed_) queue_timer_.start(100);
}

void MainWindow::_ensure_storage(bool load_chart) {
  if (demo_mode || !device || !logging_active) return;
  const bool rolled = storage->ensure_date(local_now());
  current_file_var.set(file_name_or_dash(storage->current_data_path));
  path_var.set(path_to_utf8(storage->data_dir));
  if (load_chart || rolled) {
    const std::vector<Sample> samples = storage->current_data_path
                                            ? load_day_samples(*storage->current_data_path)
                                            : std::vector<Sample>{};
    chart->set_samples(samples);
    measurement_count = static_cast<int>(samples.size());
    measurements_var.set(std::to_string(measurement_count));
    if (!samples.empty()) {
      last_sample = samples.back();
      _refresh_table(*last_sample);
    }
  }
}

void MainWindow::_refresh_footer() {
  if (demo_mode) {
    footer_var.set(_t("demo_footer"));
    current_file_var.set(_t("demo") + " —");
  } else {
    footer_var.set(_t(logging_active ? "auto_save" : "save_stopped"));
  }
}

void MainWindow::_toggle_logging() {
  if (logging_active)
    _stop_logging();
  else
    _start_logging();
}

void MainWindow::_start_logging() {
  if (logging_active) return;
  logging_active = true;
  session_started_at = monotonic_();
  session_elapsed_when_stopped = 0.0;
  last_saved_monotonic.reset();
  _update_toggle_button();
  _add_event(_t("logging_started"));
  if (!demo_mode && device) {
    try {
      storage->ensure_date(local_now());
      current_file_var.set(file_name_or_dash(storage->current_data_path));
    } catch (const std::exception& e) {
      footer_var.set(_t("save_error") + ": " + e.what());
      return;
    }
  }
  _refresh_footer();
}

void MainWindow::_stop_logging() {
  if (!logging_active) return;
  if (session_started_at) session_elapsed_when_stopped = monotonic_() - *session_started_at;
  session_started_at.reset();
  logging_active = false;
  storage->close();
  last_saved_monotonic.reset();
  _update_toggle_button();
  _add_event(_t("logging_stopped_event"), "—", "warn");
  footer_var.set(_t(demo_mode ? "demo_footer" : "save_ok"));
}

void MainWindow::_change_interval() {
  const int i = interval_combo->currentIndex();
  if (i < 0 || i >= static_cast<int>(ALLOWED_INTERVALS.size())) return;
  const int value = ALLOWED_INTERVALS[static_cast<std::size_t>(i)];
  settings.interval_seconds = value;
  try {
    save_settings(settings);
  } catch (const std::exception& e) {
    // The choice stays in force for this run; the worker keeps its pace.
    _add_event(_t("save_error") + ": " + e.what(), "—", "alarm");
    return;
  }
  worker->set_interval_seconds(value);
  last_saved_monotonic.reset();
}

}  // namespace kaldo
