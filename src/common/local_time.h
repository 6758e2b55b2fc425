// Local wall-clock time as the program uses it: a date and time without a
// zone, with microseconds. Conversions to and from POSIX seconds go through
// the computer's local time zone.
#pragma once

#include <chrono>
#include <string>

namespace kaldo {

using LocalTime = std::chrono::local_time<std::chrono::microseconds>;
using LocalDate = std::chrono::year_month_day;

// The computer's local date and time now, at the clock's full resolution.
LocalTime local_now();

// POSIX seconds (fraction kept) to local time, and back.
LocalTime local_from_epoch(double seconds);
double to_epoch_seconds(LocalTime t);

// The builder for tests and readers: whole fields, microseconds optional.
LocalTime make_local(int year, unsigned month, unsigned day, int hour = 0, int minute = 0,
                     int second = 0, int microsecond = 0);

LocalDate local_date(LocalTime t);

// "YYYY-MM-DD"
std::string format_date(LocalDate d);
// "HH:MM:SS", 24-hour; the fraction of a second is dropped, not rounded.
std::string format_time(LocalTime t);
// "YYYY-MM-DD HH:MM:SS"
std::string format_date_time(LocalTime t);
// "YYYY-MM-DDTHH:MM:SS.ffffff", always with six digits of fraction.
std::string format_iso(LocalTime t);

// Seconds of a monotonic clock, for durations, deadlines and schedules.
double monotonic_seconds();

}  // namespace kaldo
