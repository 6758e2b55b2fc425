// Texts that the chart draws from numbers and samples, free of any toolkit.
#pragma once

#include <string>

#include "storage/sample.h"

namespace kaldo {

// From this window width on, time labels carry the day and month.
inline constexpr double DATE_LABEL_SPAN_SECONDS = 129600.0;

// A time value as local time: "31.01 14:05" with the date, "14:05" without.
std::string chart_time_label(double time_value, bool with_date);
// A value-axis label: rounded to a whole number, "25", "-3".
std::string chart_value_label(double value);
// "23.45": two decimals and a decimal point whatever the locale.
std::string format_temperature(double celsius);
// The value cursor's nine lines: the timestamp, then "S1: 23.45 °C" or "S3: —".
std::string cursor_text(const Sample& sample);

}  // namespace kaldo
