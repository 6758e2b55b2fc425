#include "history/day_grade.h"

#include <algorithm>

#include "model/outage.h"

namespace kaldo {

namespace {

double seconds_in(const ProbeDayAggregate& a, ProbeStatus status) {
  const auto it = std::find(STATUS_COLUMNS.begin(), STATUS_COLUMNS.end(), status);
  return a.seconds[static_cast<std::size_t>(it - STATUS_COLUMNS.begin())];
}

}  // namespace

double alarm_seconds(const ProbeDayAggregate& a) {
  return seconds_in(a, ProbeStatus::alarm_high) + seconds_in(a, ProbeStatus::alarm_low);
}

DayGrade grade_day(const DaySummary& s, double now) {
  bool missing = false;
  for (const ProbeDayAggregate& a : s.probes) {
    if (alarm_seconds(a) > 0) return DayGrade::alarm;
    // A probe never read all day is not in use: its absence is no fault.
    if (a.readings > 0 &&
        seconds_in(a, ProbeStatus::missing) + seconds_in(a, ProbeStatus::read_error) > 0)
      missing = true;
  }
  if (missing) return DayGrade::missing_probe;
  const double until = std::clamp(now, s.period_start, s.period_end);
  const double uncovered = std::max(0.0, until - s.period_start - s.covered_seconds);
  const bool damaged = !s.findings.readable || s.findings.unreadable_rows > 0;
  if (damaged || uncovered > outage_gap_seconds(s.longest_usual_step)) return DayGrade::gaps;
  return DayGrade::clean;
}

}  // namespace kaldo
