// Demo mode: synthetic readings of all eight probes while no instrument is
// connected. Nothing here is ever written to a file.
#include <cmath>

#include "app/main_window.h"
#include "chart/gui/temperature_chart.h"
#include "storage/daily_storage.h"

namespace kaldo {

Sample MainWindow::_demo_sample(LocalTime timestamp, double phase) {
  const double f = phase;
  Sample s;
  s.timestamp = timestamp;
  s.model = "KALDO8 DEMO";
  s.port = "DEMO";
  s.temperatures = {28 + 4 * std::sin(f),
                    42 + 7 * std::sin(f / 1.7 + 0.5),
                    55 + 5 * std::sin(f / 2.0 + 1.2),
                    68 + 3 * std::sin(f / 2.8),
                    24 + 2 * std::sin(f / 1.3 + 2),
                    33 + 4 * std::sin(f / 2.3 + 1),
                    47 + 6 * std::sin(f / 3.0 + 0.2),
                    61 + 4 * std::sin(f / 2.5 + 2.4)};
  s.present.assign(MAX_PROBES, true);
  s.valid.assign(MAX_PROBES, true);
  s.alarm_status.assign(MAX_PROBES, STATUS_OK);
  return s;
}

std::vector<Sample> MainWindow::_make_demo_history() const {
  const double now = to_epoch_seconds(local_now());
  std::vector<Sample> history;
  history.reserve(145);
  // 24 hours at 10-minute steps, the last one now; through POSIX time, so a
  // change of daylight saving time inside the day keeps the steps even.
  for (int n = 0; n <= 144; ++n)
    history.push_back(_demo_sample(local_from_epoch(now - (144 - n) * 600.0), n / 12.0));
  return history;
}

void MainWindow::_append_demo_sample() {
  const LocalTime now = local_now();
  Sample sample = _demo_sample(now, to_epoch_seconds(now) / 120.0);
  last_sample = sample;
  _demo_samples.push_back(sample);
  if (_demo_samples.size() > DEMO_SAMPLE_CAP) {
    _demo_samples.erase(_demo_samples.begin(),
                        _demo_samples.end() - static_cast<std::ptrdiff_t>(DEMO_SAMPLE_CAP));
    chart->set_samples(_demo_samples, true);
    // A view that follows the newest sample keeps following it after the
    // cut, as it does with every appended sample.
    if (chart->follow_latest && chart->view_start && chart->view_end) {
      const double span = *chart->view_end - *chart->view_start;
      chart->view_end = to_epoch_seconds(sample.timestamp);
      chart->view_start = *chart->view_end - span;
      chart->redraw();
    }
  } else {
    chart->append_sample(sample);
  }
  _refresh_table(sample);
}

void MainWindow::_enter_demo(bool initial) {
  if (!initial && demo_mode && !device) return;
  demo_mode = true;
  device.reset();
  storage->close();
  last_saved_monotonic.reset();
  _demo_samples = _make_demo_history();
  chart->set_samples(_demo_samples);
  chart->show_24h();
  last_sample = _demo_samples.back();
  _refresh_table(*last_sample);
  measurement_count = 0;
  measurements_var.set("0");
  current_file_var.set(_t("demo") + " —");
  footer_var.set(_t("demo_footer"));
  _refresh_connection_labels();
  _demo_last_tick = monotonic_();
}

}  // namespace kaldo
