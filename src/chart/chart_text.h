// Texts that the chart draws from numbers and samples, free of any toolkit,
// and the choice of the time axis's ticks.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "model/alarm_setting.h"
#include "model/sample.h"

namespace kaldo {

// What a time label shows down to.
enum class TimeUnit { second, minute, day };

// A time value as local time: "14:05:09", "14:05" or "31.01"; with the date
// in front, "31.01 14:05:09" or "31.01 14:05".
std::string chart_time_label(double time_value, TimeUnit unit, bool with_date);

// The steps the time axis's ticks may take, in seconds: 1, 2, 5, 10, 15,
// 30 s, 1, 2, 5, 10, 15, 30 min, 1, 2, 3, 6, 12 h, 1 day.
inline constexpr std::array<double, 18> TIME_STEPS{
    1, 2, 5, 10, 15, 30, 60, 120, 300, 600, 900, 1800, 3600, 7200, 10800, 21600, 43200, 86400};
// Beyond this many steps across the window the axis gets crowded.
inline constexpr int MAX_TIME_STEPS = 8;

// The unit a label of a step shows: seconds below a minute, days from a day.
TimeUnit time_unit_of_step(double step);

// Width of a label of the given unit, with or without its date, in the
// units of the plot width.
using LabelWidth = std::function<double(TimeUnit unit, bool with_date)>;

// The smallest step from TIME_STEPS (or a whole number of days beyond them)
// that crosses [x0, x1] in at most MAX_TIME_STEPS steps and leaves every
// label room on a plot of the given width.
double time_tick_step(double x0, double x1, double plot_width, const LabelWidth& label_width);

struct TimeTick {
  double time;
  std::string label;
};

// Ticks at the whole multiples of step in local time (local midnights for a
// day) inside [x0, x1], left to right. A tick whose local date differs from
// the one before it carries the date, and so does the first when the window
// spans more than one date; no two labels are the same.
std::vector<TimeTick> time_ticks(double x0, double x1, double step);

// A value-axis label: rounded to a whole number, "25", "-3".
std::string chart_value_label(double value);
// "23.45": two decimals and a decimal point whatever the locale.
std::string format_temperature(double celsius);
// The value cursor's lines: the timestamp, then per probe in use its label
// and reading, "S1: 23.45 °C" or "Mroźnia 1: —" (a reading counts only when
// its probe is present and it is valid). No settings: S1 to S8, all in use.
std::string cursor_text(const Sample& sample, const std::vector<AlarmSetting>& probes = {});

}  // namespace kaldo
