#include "model/alarm_setting.h"

namespace kaldo {

bool threshold_in_range(double value) {
  return value >= THRESHOLD_LOWEST && value <= THRESHOLD_HIGHEST;
}

AlarmFault alarm_fault(const AlarmSetting& alarm) {
  if (alarm.low_enabled && alarm.high_enabled && alarm.low >= alarm.high)
    return AlarmFault::low_not_below_high;
  if (!threshold_in_range(alarm.low)) return AlarmFault::low_out_of_range;
  if (!threshold_in_range(alarm.high)) return AlarmFault::high_out_of_range;
  return AlarmFault::none;
}

}  // namespace kaldo
