// Demo mode's synthetic readings: a day's history up to now, then one more
// sample every step, the list kept to its cap.
#pragma once

#include <vector>

#include "common/local_time.h"
#include "model/sample.h"

namespace kaldo {

class DemoFeed {
 public:
  // A new history up to `now`; the steps count from monotonic `mono`.
  const std::vector<Sample>& restart(LocalTime now, double mono);
  struct Step {
    Sample sample;
    bool trimmed = false;  // the oldest went: the whole list is new
  };
  // True once a step is due at monotonic `mono`; the next is counted from it.
  bool due(double mono);
  // The sample of `now`, added.
  Step append(LocalTime now);
  const std::vector<Sample>& samples() const { return samples_; }

 private:
  std::vector<Sample> samples_;
  double last_step_ = 0.0;
};

}  // namespace kaldo
