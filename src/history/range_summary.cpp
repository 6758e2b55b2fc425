/*
 * Adds up day summaries without going back to the rows. combine_days totals the sums, times and
 * counts and joins alarm runs across day borders, then derives mean and MKT once from the totals;
 * to_range_statistics copies the result into the statistics form, leaving out the MKT and the
 * excursions. The parts must be in time order, because the period's ends and the joining of runs
 * depend on it.
 */
#include "history/range_summary.h"

#include <algorithm>
#include <cmath>

#include "history/mkt.h"

namespace kaldo {

// Held at 0 in case the covered time exceeds the period.
double RangeFigures::no_data_seconds() const {
  return std::max(0.0, period_seconds() - covered_seconds);
}

RangeFigures combine_days(std::span<const DaySummary> days) {
  RangeFigures out;
  if (days.empty()) return out;
  out.period_start = days.front().period_start;
  out.period_end = days.back().period_end;
  std::array<double, MAX_PROBES> sums{};
  std::array<double, MAX_PROBES> mkt_sums{};
  std::array<double, MAX_PROBES> mkt_seconds{};
  std::array<ProbeStatus, MAX_PROBES> last{};  // of the last part with rows
  const DaySummary* previous = nullptr;
  for (const DaySummary& d : days) {
    out.covered_seconds += d.covered_seconds;
    out.rows += d.rows;
    out.rows_back += d.rows_back;
    out.longest_usual_step = std::max(out.longest_usual_step, d.longest_usual_step);
    if (d.rows > 0) ++out.days_with_rows;
    // A run goes on only into the very next stretch of time.
    const bool adjacent = previous && previous->rows > 0 && previous->period_end == d.period_start;
    for (std::size_t p = 0; p < static_cast<std::size_t>(MAX_PROBES); ++p) {
      const ProbeDayAggregate& a = d.probes[p];
      ProbeRangeFigures& f = out.probes[p];
      for (std::size_t c = 0; c < f.seconds.size(); ++c) f.seconds[c] += a.seconds[c];
      // Both days count a run that crosses their border, so one is taken off: 1 + 1 - 1 = 1. A
      // high run followed by a low one stays two.
      f.excursions += a.excursions;
      if (adjacent && d.rows > 0 && is_alarm(a.first_status) && a.first_status == last[p])
        --f.excursions;
      // Set after the comparison above, which needs the earlier part's status.
      if (d.rows > 0) last[p] = a.last_status;
      // Comes after the times and runs, which are added even without counted readings, and before
      // min and max are dereferenced.
      if (a.readings == 0) continue;
      f.readings += a.readings;
      sums[p] += a.sum;
      mkt_sums[p] += a.mkt_sum;
      mkt_seconds[p] += a.mkt_seconds;
      if (!f.min || *a.min < *f.min) {
        f.min = a.min;
        f.min_time = a.min_time;
      }
      if (!f.max || *a.max > *f.max) {
        f.max = a.max;
        f.max_time = a.max_time;
      }
    }
    // A part without rows breaks the chain, so alarm runs on either side of it stay separate.
    if (d.rows > 0)
      previous = &d;
    else
      previous = nullptr;
  }
  for (std::size_t p = 0; p < static_cast<std::size_t>(MAX_PROBES); ++p) {
    ProbeRangeFigures& f = out.probes[p];
    // Dividing totals weighs days by their readings: 10 averaging 4 and 30 averaging 8 give 7, not
    // 6.
    if (f.readings > 0) f.mean = sums[p] / static_cast<double>(f.readings);
    f.mkt = mkt_celsius(mkt_sums[p], mkt_seconds[p]);
  }
  return out;
}

RangeStatistics to_range_statistics(const RangeFigures& figures) {
  RangeStatistics s;
  s.period_start = local_from_epoch(figures.period_start);
  s.period_end = local_from_epoch(figures.period_end);
  s.period_seconds = figures.period_seconds();
  s.covered_seconds = figures.covered_seconds;
  // Capped before narrowing, since the 64-bit count may not fit an int.
  s.rows = static_cast<int>(std::min<std::int64_t>(figures.rows, INT32_MAX));
  s.rows_back = figures.rows_back;
  s.longest_usual_step = figures.longest_usual_step;
  for (std::size_t p = 0; p < static_cast<std::size_t>(MAX_PROBES); ++p) {
    const ProbeRangeFigures& f = figures.probes[p];
    ProbeStatistics& out = s.probes[p];
    out.min = f.min;
    out.max = f.max;
    out.mean = f.mean;
    out.readings = static_cast<int>(std::min<std::int64_t>(f.readings, INT32_MAX));
    out.seconds = f.seconds;
  }
  return s;
}

}  // namespace kaldo
