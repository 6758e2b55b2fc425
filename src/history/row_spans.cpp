#include "history/row_spans.h"

#include <algorithm>

#include "history/row_times.h"
#include "model/outage.h"

namespace kaldo {

namespace {

// The median of the positive steps among steps[from, to); 0 without any.
double usual_step(const std::vector<double>& steps, std::size_t from, std::size_t to,
                  std::vector<double>& scratch) {
  scratch.clear();
  for (std::size_t i = from; i < to; ++i) {
    if (steps[i] > 0) scratch.push_back(steps[i]);
  }
  if (scratch.empty()) return 0.0;
  const auto middle = scratch.begin() + static_cast<std::ptrdiff_t>(scratch.size() / 2);
  std::nth_element(scratch.begin(), middle, scratch.end());
  return *middle;
}

}  // namespace

RowSpans row_spans(std::span<const Sample> rows, double period_start, double period_end) {
  RowSpans out;
  const std::size_t n = rows.size();
  out.time.resize(n);
  out.from.resize(n);
  out.to.resize(n);
  out.usual_step.resize(n);
  RowTimeValues time_value;
  for (std::size_t i = 0; i < n; ++i) out.time[i] = time_value(rows[i].timestamp);
  std::vector<double> steps(n > 0 ? n - 1 : 0);
  for (std::size_t i = 0; i + 1 < n; ++i) steps[i] = out.time[i + 1] - out.time[i];

  std::vector<double> scratch;
  scratch.reserve(2 * STEP_NEIGHBOURS + 1);
  // The window slides by one step at each end: counting the steps equal to
  // the last median tells at once when more than half of the positive ones
  // still are, and so is the median again, without sorting.
  double candidate = 0;
  int equal = 0, positive = 0;
  std::size_t window_first = 0, window_last = 0;
  const auto enter = [&](double step, int sign) {
    if (step > 0) positive += sign;
    if (step > 0 && step == candidate) equal += sign;
  };
  double held_until = period_start;
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t first = i > STEP_NEIGHBOURS ? i - STEP_NEIGHBOURS : 0;
    const std::size_t last = std::min(steps.size(), i + STEP_NEIGHBOURS + 1);
    for (; window_last < last; ++window_last) enter(steps[window_last], +1);
    for (; window_first < first; ++window_first) enter(steps[window_first], -1);
    double usual;
    if (positive > 0 && 2 * equal > positive) {
      usual = candidate;
    } else {
      usual = usual_step(steps, first, last, scratch);
      candidate = usual;
      equal = 0;
      for (std::size_t k = first; k < last; ++k) equal += steps[k] > 0 && steps[k] == candidate;
    }
    out.usual_step[i] = usual;
    out.longest_usual_step = std::max(out.longest_usual_step, usual);
    double held = usual;
    if (i < steps.size() && steps[i] <= 0) held = 0;  // a clock set back: no time of its own
    if (i < steps.size() && steps[i] > 0 && steps[i] <= outage_gap_seconds(usual)) held = steps[i];
    const double t = out.time[i];
    if (t < held_until && i > 0) ++out.rows_back;
    const double from = std::clamp(std::max(t, held_until), period_start, period_end);
    const double to = std::clamp(t + held, from, period_end);
    out.from[i] = from;
    out.to[i] = to;
    held_until = std::max(held_until, to);
  }
  return out;
}

}  // namespace kaldo
