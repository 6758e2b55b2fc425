// How long each row of a range holds, in real seconds: the one rule the
// statistics and the report's figures both count time by.
//
// A row holds from its time until the next row's, measured in real seconds
// (a clock change counted as it happened). When the next row comes later than
// the outage gap of the usual step there (model/outage.h: max(15 s, 3 x the
// step)), the instrument was not being read meanwhile: the row then holds for
// one usual step only and the rest is time without data. The usual step is
// the median of the row's own step and the STEP_NEIGHBOURS before and after
// it, so a file of any save interval, or one whose interval changed, is read
// as it was written. The last row holds for one usual step; a row whose next
// row does not come later (a clock set back) holds for nothing; no row holds
// past the end of the period.
#pragma once

#include <span>
#include <vector>

#include "common/local_time.h"
#include "model/sample.h"

namespace kaldo {

inline constexpr int STEP_NEIGHBOURS = 8;

struct RowHolds {
  std::vector<double> time;        // POSIX seconds of each row (row_times.h)
  std::vector<double> held;        // seconds each row holds
  std::vector<double> usual_step;  // the usual step around each row
  double longest_usual_step = 0;   // the save interval in use, the longest where it changed
};

// `samples` in file order; no row holds past `period_end`.
RowHolds row_holds(std::span<const Sample> samples, LocalTime period_end);

}  // namespace kaldo
