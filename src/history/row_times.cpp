#include "history/row_times.h"

#include <algorithm>
#include <vector>

namespace kaldo {

namespace {

// Offsets that a reading of a local time can differ from mktime's choice by:
// the zone's own clock changes (an hour almost everywhere, half an hour in a
// few places).
constexpr std::array<double, 5> SHIFTS{0.0, -3600.0, 3600.0, -1800.0, 1800.0};

bool reads_as(double seconds, LocalTime t) {
  using namespace std::chrono;
  return floor<std::chrono::seconds>(local_from_epoch(seconds)) == floor<std::chrono::seconds>(t);
}

// Every POSIX second (fraction kept) that is the local time t, ascending.
std::vector<double> readings_of(LocalTime t) {
  const double guess = to_epoch_seconds(t);
  std::vector<double> out;
  for (const double shift : SHIFTS) {
    if (reads_as(guess + shift, t)) out.push_back(guess + shift);
  }
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace

std::optional<double> RowTimeValues::plain_start(std::chrono::local_time<std::chrono::hours> hour) {
  using namespace std::chrono;
  const std::vector<double> starts = readings_of(LocalTime{hour});
  if (starts.size() != 1) return std::nullopt;
  const std::vector<double> ends = readings_of(LocalTime{hour + hours{1}});
  if (ends.size() != 1 || ends[0] - starts[0] != 3600.0) return std::nullopt;
  return starts[0];
}

double RowTimeValues::resolve(LocalTime t) const {
  const std::vector<double> readings = readings_of(t);
  if (readings.empty()) return to_epoch_seconds(t);
  for (const double r : readings) {
    if (!previous_ || r >= *previous_) return r;
  }
  return readings.back();
}

double RowTimeValues::operator()(LocalTime t) {
  using namespace std::chrono;
  const auto hour = floor<hours>(t);
  if (hour_ != hour) {
    hour_ = hour;
    hour_start_ = plain_start(hour);
  }
  double value;
  if (hour_start_) {
    const auto in_hour = t - LocalTime{hour};
    const auto whole = floor<seconds>(in_hour);
    // The arithmetic of to_epoch_seconds: whole seconds, then the fraction.
    value = (*hour_start_ + static_cast<double>(whole.count())) +
            static_cast<double>((in_hour - whole).count()) / 1e6;
  } else {
    value = resolve(t);
  }
  previous_ = value;
  return value;
}

}  // namespace kaldo
