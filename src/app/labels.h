// Small texts the window builds from values: the interval drop-down's
// entries and the threshold cells.
#pragma once

#include <string>
#include <string_view>

namespace kaldo {

// "5 s" below a minute, else whole minutes: "1 min", "15 min".
std::string interval_label(int seconds, std::string_view language);

// "12.50 °C", or the `disabled` text when the threshold is off.
std::string alarm_text(bool enabled, double value, std::string_view language);

}  // namespace kaldo
