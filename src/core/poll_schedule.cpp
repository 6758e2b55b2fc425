#include "core/poll_schedule.h"

#include <algorithm>
#include <cmath>

namespace kaldo {

namespace {

// The first time anchor + k × step that is later than `after`.
double next_on_grid(double anchor, double step, double after) {
  const double k = std::floor((after - anchor) / step) + 1.0;
  return anchor + std::max(k, 1.0) * step;
}

}  // namespace

void PollSchedule::anchor(double now, int interval_seconds, double live_step) {
  anchor_ = now;
  live_step_ = live_step > 0 ? live_step : LIVE_STEP_SECONDS;
  interval_ = std::max(1, interval_seconds);
  next_row_ = now;
  next_poll_ = now;
}

void PollSchedule::polled(double started, double ended, bool answered, int interval_seconds) {
  interval_seconds = std::max(1, interval_seconds);
  const bool carried_row = answered && row_due(started);
  if (interval_seconds != interval_) {
    // The rows start again from this poll at the new interval; a row still
    // owed at the old one is carried by the next answer.
    anchor_ = started;
    interval_ = interval_seconds;
    if (carried_row || next_row_ > started) next_row_ = started + interval_;
  } else if (carried_row) {
    next_row_ = next_on_grid(anchor_, interval_, started);
  }
  // Live polls on the same grid, so that row times fall on poll times; a
  // poll that overran a step's time waits for the next one.
  const double step = std::min(static_cast<double>(interval_), live_step_);
  next_poll_ = std::max(next_on_grid(anchor_, step, started), 0.0);
  if (next_poll_ < ended) next_poll_ = next_on_grid(anchor_, step, ended);
  if (next_row_ > started) next_poll_ = std::min(next_poll_, std::max(next_row_, ended));
  if (!answered) next_poll_ = std::min(next_poll_, ended + RETRY_SECONDS);
}

}  // namespace kaldo
