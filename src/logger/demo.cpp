#include "logger/demo.h"

#include <cmath>

namespace kaldo {

namespace {
const std::shared_ptr<const SampleOrigin>& demo_origin() {
  static const std::shared_ptr<const SampleOrigin> origin = make_origin("KALDO8 DEMO", "DEMO");
  return origin;
}
}  // namespace

Sample demo_sample(LocalTime timestamp, double phase) {
  const double f = phase;
  const double values[MAX_PROBES] = {28 + 4 * std::sin(f),
                                     42 + 7 * std::sin(f / 1.7 + 0.5),
                                     55 + 5 * std::sin(f / 2.0 + 1.2),
                                     68 + 3 * std::sin(f / 2.8),
                                     24 + 2 * std::sin(f / 1.3 + 2),
                                     33 + 4 * std::sin(f / 2.3 + 1),
                                     47 + 6 * std::sin(f / 3.0 + 0.2),
                                     61 + 4 * std::sin(f / 2.5 + 2.4)};
  Sample s;
  s.timestamp = timestamp;
  s.origin = demo_origin();
  for (std::size_t i = 0; i < static_cast<std::size_t>(MAX_PROBES); ++i) {
    s.readings.set(i, values[i], true, true);
    s.status[i] = ProbeStatus::ok;
  }
  return s;
}

std::vector<Sample> make_demo_history(LocalTime now) {
  const double end = to_epoch_seconds(now);
  std::vector<Sample> history;
  history.reserve(145);
  // Through POSIX time, so a change of daylight saving time inside the day
  // keeps the steps even.
  for (int n = 0; n <= 144; ++n)
    history.push_back(demo_sample(local_from_epoch(end - (144 - n) * 600.0), n / 12.0));
  return history;
}

double demo_phase(LocalTime now) { return to_epoch_seconds(now) / 120.0; }

}  // namespace kaldo
