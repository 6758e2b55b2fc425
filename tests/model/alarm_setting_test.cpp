// The one check of a probe's thresholds, as the alarm dialog and the
// settings loader both apply it.
#include "model/alarm_setting.h"

#include <gtest/gtest.h>

#include <limits>

namespace kaldo {
namespace {

TEST(AlarmSetting, FirstFaultInTheDialogsOrder) {
  constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
  const struct {
    AlarmSetting alarm;
    AlarmFault fault;
  } cases[] = {
      {{}, AlarmFault::none},
      {{true, -100.0, true, 300.0}, AlarmFault::none},  // both ends of the range
      {{true, 4.99, true, 5.0}, AlarmFault::none},
      {{true, 5.0, true, 5.0}, AlarmFault::low_not_below_high},
      {{true, 8.0, true, 2.0}, AlarmFault::low_not_below_high},
      // Order matters only when both are on.
      {{true, 8.0, false, 2.0}, AlarmFault::none},
      {{false, 8.0, true, 2.0}, AlarmFault::none},
      // A value that is off is still checked.
      {{false, -100.01, false, 100.0}, AlarmFault::low_out_of_range},
      {{false, 0.0, false, 300.01}, AlarmFault::high_out_of_range},
      {{true, 0.0, true, NaN}, AlarmFault::high_out_of_range},
      {{true, NaN, true, 0.0}, AlarmFault::low_out_of_range},
      // Both out of range: the low one first; out of order and out of range:
      // the order first, as the dialog names it.
      {{false, 400.0, false, -200.0}, AlarmFault::low_out_of_range},
      {{true, 400.0, true, 50.0}, AlarmFault::low_not_below_high},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.alarm.low_enabled << " " << c.alarm.low << " "
                                      << c.alarm.high_enabled << " " << c.alarm.high);
    EXPECT_EQ(alarm_fault(c.alarm), c.fault);
  }
}

}  // namespace
}  // namespace kaldo
