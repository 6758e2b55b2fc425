// When readings stopped coming: a step between two rows longer than this was
// an outage, not a wait for the next poll. The live chart, the history's
// chart and its statistics all break there.
#pragma once

#include <algorithm>

namespace kaldo {

// max(15 s, 3 × the save interval): a late poll or two is no outage, and at
// the shortest intervals a retry after a time-out is none either.
constexpr double outage_gap_seconds(double interval_seconds) {
  return std::max(15.0, 3.0 * interval_seconds);
}

}  // namespace kaldo
