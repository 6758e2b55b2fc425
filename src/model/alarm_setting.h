// One probe's local alarm thresholds, and the one check every set of them
// passes before the status rules see it: the alarm dialog refuses what fails
// it, the settings loader puts the defaults in its place.
#pragma once

namespace kaldo {

// The thresholds a user may set, degrees Celsius, both ends included.
inline constexpr double THRESHOLD_LOWEST = -100.0;
inline constexpr double THRESHOLD_HIGHEST = 300.0;

// One probe's local thresholds, degrees Celsius. Never sent to the instrument.
struct AlarmSetting {
  bool low_enabled = false;
  double low = 0.0;
  bool high_enabled = false;
  double high = 100.0;

  bool operator==(const AlarmSetting&) const = default;
};

// What is wrong with a setting, in the order the dialog reports it.
enum class AlarmFault {
  none,
  low_not_below_high,  // both enabled and low >= high: both fields are at fault
  low_out_of_range,
  high_out_of_range,
};

// From THRESHOLD_LOWEST to THRESHOLD_HIGHEST; NaN is not.
bool threshold_in_range(double value);

// The first fault of `alarm`. A threshold that is off is range-checked too:
// it is saved, and turning it on must not bring in a value never checked.
AlarmFault alarm_fault(const AlarmSetting& alarm);

}  // namespace kaldo
