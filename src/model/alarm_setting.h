// One probe's local alarm settings (its place, whether it is in use, its
// thresholds, delay and hysteresis), and the one check every set of them
// passes before the status rules see it: the alarm dialog refuses what fails
// it, the settings loader puts the defaults in its place.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kaldo {

// The thresholds a user may set, degrees Celsius, both ends included.
inline constexpr double THRESHOLD_LOWEST = -100.0;
inline constexpr double THRESHOLD_HIGHEST = 300.0;
// How long a reading must stay beyond a threshold before it is an alarm.
inline constexpr int DELAY_MINUTES_HIGHEST = 60;
// How far back inside a threshold a reading must come to end its alarm, °C.
inline constexpr double HYSTERESIS_HIGHEST = 5.0;
// A probe's name is the place it measures: characters, not bytes.
inline constexpr std::size_t PROBE_NAME_LONGEST = 40;

// One probe's local settings. Never sent to the instrument. The fields after
// `high` are newer: their defaults are today's rules (a probe in use, no
// delay, no hysteresis) and the label "S<n>".
struct AlarmSetting {
  bool low_enabled = false;
  double low = 0.0;
  bool high_enabled = false;
  double high = 100.0;
  std::string name;  // UTF-8; empty: "S<n>"
  bool in_use = true;
  int delay_minutes = 0;
  double hysteresis = 0.0;

  bool operator==(const AlarmSetting&) const = default;
  // The same rules for the readings: everything but the name.
  bool same_rules(const AlarmSetting& other) const;
};

// What is wrong with a setting, in the order the dialog reports it.
enum class AlarmFault {
  none,
  low_not_below_high,  // both enabled and low >= high: both fields are at fault
  low_out_of_range,
  high_out_of_range,
  name_too_long,
  name_not_text,  // a control character (a line feed, a tab...) or not UTF-8
  delay_out_of_range,
  hysteresis_out_of_range,
};

// From THRESHOLD_LOWEST to THRESHOLD_HIGHEST; NaN is not.
bool threshold_in_range(double value);

// What is wrong with a name: none, name_too_long or name_not_text. ";" and
// quotes are allowed: every file that holds a name quotes it.
AlarmFault name_fault(std::string_view name);

// The first fault of `alarm`. A threshold that is off is range-checked too:
// it is saved, and turning it on must not bring in a value never checked.
AlarmFault alarm_fault(const AlarmSetting& alarm);

// What the rest of the program calls probe `probe` (0 to 7): its name, or
// "S1" to "S8" when it has none; "—" for no probe (-1).
std::string probe_label(const std::vector<AlarmSetting>& settings, int probe);

}  // namespace kaldo
