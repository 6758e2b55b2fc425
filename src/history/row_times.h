// POSIX seconds of the local times of day-file rows, taken in file order.
#pragma once

#include <array>
#include <chrono>
#include <optional>

#include "common/local_time.h"

namespace kaldo {

// The same value as to_epoch_seconds wherever a local time has one reading,
// at the cost of a zone conversion per local hour rather than per row. In
// the hour that repeats when the clocks go back, a time has two readings: the
// earliest one that does not come before the previous row is taken, so rows
// of both passes through that hour keep their real order and spacing. A time
// the clocks skipped has no reading and gets to_epoch_seconds's.
class RowTimeValues {
 public:
  double operator()(LocalTime t);

 private:
  // The hour's start as POSIX seconds when the zone is plain over the whole
  // hour (one reading, 3600 s long); absent when each row is converted alone.
  std::optional<double> plain_start(std::chrono::local_time<std::chrono::hours> hour);
  double resolve(LocalTime t) const;

  std::optional<std::chrono::local_time<std::chrono::hours>> hour_;
  std::optional<double> hour_start_;
  std::optional<double> previous_;
};

}  // namespace kaldo
