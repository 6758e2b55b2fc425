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

// Probe lists of exactly eight entries, whatever the instrument reported.
template <typename T>
std::vector<T> eight(std::vector<T> values, T fill) {
  values.resize(MAX_PROBES, fill);
  return values;
}

}  // namespace

void MainWindow::_process_queue() {
  try {
    while (auto event = queue ? queue->try_get() : std::nullopt) {
      // One event that fails must not stop the ones after it; there is no
      // better place to report such a failure than not at all.
      try {
        const std::string& kind = event->kind;
        if (kind == "searching") {
          if (!device) _refresh_connection_labels();
        } else if (kind == "not_found") {
          _refresh_connection_labels();
        } else if (kind == "connected") {
          if (const auto* info = std::get_if<std::shared_ptr<const DeviceInfo>>(&event->payload);
              info && *info)
            _handle_connected(**info);
        } else if (kind == "disconnected") {
          _add_event(_t("disconnected"), "—", "warn");
          _enter_demo();
        } else if (kind == "poll_warning") {
          if (const int* count = std::get_if<int>(&event->payload); count && *count == 1)
            _add_event(_t("poll_retry"), "—", "warn");
        } else if (kind == "sample") {
          if (const auto* snapshot = std::get_if<StateSnapshot>(&event->payload);
              snapshot && !demo_mode)
            _handle_sample(*snapshot);
        }
        // "debug_error" and anything else: dropped.
      } catch (...) {
      }
    }
  } catch (...) {
  }
  if (!closed_) queue_timer_.start(100);
}

void MainWindow::_handle_connected(const DeviceInfo& info) {
  device = info;
  demo_mode = false;
  storage->close();
  storage->data_dir = path_from_utf8(settings.data_dir);
  last_alarm_status.assign(MAX_PROBES, std::string());
  _refresh_connection_labels();
  _add_event(_t("connected_event", {{"model", info.model}, {"port", info.port}}));
  try {
    if (logging_active)
      _ensure_storage(true);
    else
      _load_existing_real_chart();
  } catch (const std::exception& e) {
    footer_var.set(_t("save_error") + ": " + e.what());
    // The demo history must not pass for the instrument's readings; the
    // clock tick reloads the day's file once it can open it.
    chart->set_samples({});
    measurement_count = 0;
    measurements_var.set("0");
    current_file_var.set("—");
    return;
  }
  _refresh_footer();
}

void MainWindow::_handle_sample(const StateSnapshot& snapshot) {
  const std::vector<std::string> statuses =
      _evaluate_statuses(snapshot.temperatures, snapshot.present, snapshot.valid);
  Sample sample;
  sample.timestamp = snapshot.timestamp;
  if (snapshot.device) {
    sample.model = snapshot.device->model;
    sample.port = snapshot.device->port;
  }
  sample.temperatures = eight(snapshot.temperatures, std::optional<double>());
  sample.present = eight(snapshot.present, false);
  sample.valid = eight(snapshot.valid, false);
  sample.alarm_status = statuses;

  bool saved = true;
  if (logging_active) {
    try {
      _ensure_storage(false);
      const bool rolled = storage->write_sample(sample);
      if (rolled) {
        // A reading from before midnight handled after the roll-over: its
        // day's file was opened again for it.
        _add_event(_t("new_daily"));
        chart->set_samples({});
        measurement_count = 0;
      }
      ++measurement_count;
      measurements_var.set(std::to_string(measurement_count));
      last_saved_monotonic = monotonic_();
      current_file_var.set(file_name_or_dash(storage->current_data_path));
      // After the data row, so alarm rows always follow the row they belong to.
      _handle_alarm_transitions(sample, true);
    } catch (const std::exception& e) {
      const std::string text = _t("save_error") + ": " + e.what();
      footer_var.set(text);
      _add_event(text, "—", "alarm");
      saved = false;
    }
  } else {
    _handle_alarm_transitions(sample, false);
  }
  last_sample = sample;
  chart->append_sample(sample);
  _refresh_table(sample);
  if (saved) _refresh_footer();
}

std::filesystem::path MainWindow::_current_daily_path() const {
  return path_from_utf8(settings.data_dir) /
         path_from_utf8("KALDO8_" + format_date(local_date(local_now())) + ".csv");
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

void MainWindow::_load_existing_real_chart() {
  const std::filesystem::path path = _current_daily_path();
  std::error_code ec;
  const bool exists = std::filesystem::exists(path, ec);
  const std::vector<Sample> samples = exists ? load_day_samples(path) : std::vector<Sample>{};
  chart->set_samples(samples);
  measurement_count = static_cast<int>(samples.size());
  measurements_var.set(std::to_string(measurement_count));
  current_file_var.set(exists ? path_to_utf8(path.filename()) : std::string("—"));
  if (!samples.empty()) {
    last_sample = samples.back();
    _refresh_table(*last_sample);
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
  const std::optional<std::string> failure = _keep_settings();
  // The choice is in force for this run even when it could not be kept, so
  // the worker's pace and the countdown agree with what the window shows.
  worker->set_interval_seconds(value);
  last_saved_monotonic.reset();
  if (failure) _show_save_failure(*failure);
}

}  // namespace kaldo
