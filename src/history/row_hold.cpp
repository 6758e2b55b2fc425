/*
 * Works out how many seconds each row stands for. The rows' times are resolved in file order,
 * since each may depend on the one before, and turned into steps between neighbours. Each row's
 * usual step is then the median of a window of steps, and decides whether the real step counts in
 * full.
 */
#include "history/row_hold.h"

#include <algorithm>

#include "history/row_times.h"
#include "model/outage.h"

namespace kaldo {

namespace {

// The median of the positive steps among steps[from, to); 0 without any.
double median_step(const std::vector<double>& steps, std::size_t from, std::size_t to,
                   std::vector<double>& scratch) {
  scratch.clear();
  for (std::size_t i = from; i < to; ++i) {
    if (steps[i] > 0) scratch.push_back(steps[i]);
  }
  if (scratch.empty()) return 0.0;
  // With an even count this is the upper of the two middle values: 10, 10, 60, 60 gives 60.
  const auto middle = scratch.begin() + static_cast<std::ptrdiff_t>(scratch.size() / 2);
  std::nth_element(scratch.begin(), middle, scratch.end());
  return *middle;
}

}  // namespace

RowHolds row_holds(std::span<const Sample> samples, LocalTime period_end) {
  const double end_value = to_epoch_seconds(period_end);
  const std::size_t n = samples.size();
  RowHolds out;
  out.time.resize(n);
  out.held.resize(n);
  out.usual_step.resize(n);
  RowTimeValues time_value;
  for (std::size_t i = 0; i < n; ++i) out.time[i] = time_value(samples[i].timestamp);
  std::vector<double> steps(n > 0 ? n - 1 : 0);
  for (std::size_t i = 0; i + 1 < n; ++i) steps[i] = out.time[i + 1] - out.time[i];

  std::vector<double> scratch;
  scratch.reserve(2 * STEP_NEIGHBOURS + 1);
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t from = i > STEP_NEIGHBOURS ? i - STEP_NEIGHBOURS : 0;
    // The bound is exclusive. Row 10 of 20 looks at steps 2 to 18, seventeen in all.
    const std::size_t to = std::min(steps.size(), i + STEP_NEIGHBOURS + 1);
    const double usual = median_step(steps, from, to, scratch);
    out.usual_step[i] = usual;
    out.longest_usual_step = std::max(out.longest_usual_step, usual);
    double held = usual;
    if (i < steps.size() && steps[i] <= 0) held = 0;  // a clock set back: no time of its own
    // With a usual step of 10 s the gap is 30 s: a step of 25 s is held in full, one of 60 s only
    // for 10 s.
    if (i < steps.size() && steps[i] > 0 && steps[i] <= outage_gap_seconds(usual)) held = steps[i];
    out.held[i] = std::clamp(held, 0.0, std::max(0.0, end_value - out.time[i]));
  }
  return out;
}

}  // namespace kaldo
