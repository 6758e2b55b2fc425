// How a day of the record looks at a glance, for the year's calendar: the
// worst of what happened in it.
#pragma once

#include <cstdint>
#include <optional>

#include "history/day_summary.h"

namespace kaldo {

// From good to bad; a day without a file has no record at all.
enum class DayGrade : std::uint8_t {
  no_file,
  clean,          // read all day, no alarm, every probe in use read
  gaps,           // time without data beyond an outage, or rows that could not be read
  missing_probe,  // a probe in use that day was gone or unreadable for a while
  alarm,          // a threshold alarm on any probe
};

// The grade of a day with a file. `now` (POSIX seconds) cuts today: time
// still to come is no gap.
DayGrade grade_day(const DaySummary& summary, double now);

// Seconds in alarm (high and low) of one probe's day.
double alarm_seconds(const ProbeDayAggregate& a);

}  // namespace kaldo
