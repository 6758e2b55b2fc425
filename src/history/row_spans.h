// The stretch of real time each row of a list holds its statuses: the one
// rule behind the history's statistics and the day summaries.
#pragma once

#include <span>
#include <vector>

#include "model/sample.h"

namespace kaldo {

inline constexpr int STEP_NEIGHBOURS = 8;

struct RowSpans {
  std::vector<double> time;  // each row's POSIX seconds (row_times.h)
  // Row i holds [from[i], to[i]); from == to holds nothing.
  std::vector<double> from;
  std::vector<double> to;
  std::vector<double> usual_step;  // the usual step around each row
  // The longest usual step of any row: the save interval in use, the
  // longest one where it changed.
  double longest_usual_step = 0;
  // Rows whose time came before a time already held (a clock set back, a
  // file whose rows jump back and forth): they hold only what was not held.
  int rows_back = 0;
};

// A row holds from its time until the next row's, unless the next row comes
// later than the outage gap of the usual step there (the median of its own
// step and the STEP_NEIGHBOURS before and after it): then it holds one usual
// step and the rest is time without data. The last row holds one usual step.
// No stretch reaches outside [period_start, period_end) or overlaps one
// held before it, so the rows never hold more time than the period has.
RowSpans row_spans(std::span<const Sample> rows, double period_start, double period_end);

}  // namespace kaldo
