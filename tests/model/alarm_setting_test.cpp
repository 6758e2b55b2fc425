// The one check of a probe's thresholds, as the alarm dialog and the
// settings loader both apply it.
#include "model/alarm_setting.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace kaldo {
namespace {

// Gives hand-built settings to alarm_fault and compares the one fault it returns, so the tables
// fix both the limits and which fault wins when several apply. Thresholds are judged first, and
// the name, delay and hysteresis are reached once those pass. The last two tests cover the label a
// probe goes by and the comparison that leaves the name out. The tests share no state, as each
// builds its own settings.
TEST(AlarmSetting, FirstFaultInTheDialogsOrder) {
  // Ordered comparisons with NaN are false, so a check written as "below the minimum or above the
  // maximum" would let it through. Its two rows require an out-of-range fault, not an order fault
  // and not none.
  constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
  // The inner braces fill low_enabled, low, high_enabled and high in that order; members after
  // them keep their defaults. The row 400 and 50 shows the precedence: 400 is beyond 300, yet with
  // both sides on 400 >= 50 is named first. With both off, 400 and -200 skip the order check and
  // the low range fault comes out.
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

TEST(AlarmSetting, NamesDelayAndHysteresisAreCheckedAfterTheThresholds) {
  constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
  // Thresholds keep their defaults, which the empty row of the first test shows to be free of
  // faults, so a fault in the table below comes from one of these three fields.
  const auto with = [](std::string name, int delay, double hysteresis) {
    AlarmSetting a;
    a.name = std::move(name);
    a.delay_minutes = delay;
    a.hysteresis = hysteresis;
    return a;
  };
  std::string letters;  // 40 characters of two bytes each
  // These 80 bytes must pass while 41 one-byte letters fail, so the limit of 40 counts characters,
  // not bytes.
  for (int i = 0; i < 40; ++i) letters += "ż";
  const struct {
    const char* what;
    AlarmSetting alarm;
    AlarmFault fault;
  } cases[] = {
      {"a place", with("Mroźnia 1", 0, 0.0), AlarmFault::none},
      {"; and quotes are written quoted", with("Regał \"A\"; półka 2", 0, 0.0), AlarmFault::none},
      {"40 characters", with(std::string(40, 'x'), 0, 0.0), AlarmFault::none},
      {"40 characters, 80 bytes", with(letters, 0, 0.0), AlarmFault::none},
      {"41 characters", with(std::string(41, 'x'), 0, 0.0), AlarmFault::name_too_long},
      {"200 characters", with(std::string(200, 'x'), 0, 0.0), AlarmFault::name_too_long},
      {"a line feed", with("a\nb", 0, 0.0), AlarmFault::name_not_text},
      {"a carriage return", with("a\rb", 0, 0.0), AlarmFault::name_not_text},
      {"a tab", with("a\tb", 0, 0.0), AlarmFault::name_not_text},
      {"DEL", with("a\x7F", 0, 0.0), AlarmFault::name_not_text},
      {"NEL (U+0085)", with("a\xC2\x85", 0, 0.0), AlarmFault::name_not_text},
      {"not UTF-8", with("a\xFF", 0, 0.0), AlarmFault::name_not_text},
      {"a control character beats the length", with(std::string(50, 'x') + "\n", 0, 0.0),
       AlarmFault::name_not_text},
      {"delay 60 min", with("", 60, 0.0), AlarmFault::none},
      {"delay 61 min", with("", 61, 0.0), AlarmFault::delay_out_of_range},
      {"delay -1 min", with("", -1, 0.0), AlarmFault::delay_out_of_range},
      {"hysteresis 5", with("", 0, 5.0), AlarmFault::none},
      {"hysteresis 5.01", with("", 0, 5.01), AlarmFault::hysteresis_out_of_range},
      {"hysteresis -0.01", with("", 0, -0.01), AlarmFault::hysteresis_out_of_range},
      {"hysteresis NaN", with("", 0, NaN), AlarmFault::hysteresis_out_of_range},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(alarm_fault(c.alarm), c.fault);
  }
  // A threshold fault is named first, as the dialog's first field.
  AlarmSetting both = with(std::string(41, 'x'), 99, 9.0);
  // The name, delay and hysteresis are each out of bounds already; 301 is past the upper end of
  // 300 and has to win over all three.
  both.high = 301.0;
  EXPECT_EQ(alarm_fault(both), AlarmFault::high_out_of_range);
}

TEST(AlarmSetting, AProbesLabelIsItsNameOrItsNumber) {
  // The index counts from 0 and the number in the label from 1, so unnamed index 7 gives S8. A
  // name comes back as it stands, without the quoting a file would need.
  std::vector<AlarmSetting> settings(8);
  settings[2].name = "Chłodnia; \"B\"";
  EXPECT_EQ(probe_label(settings, 0), "S1");
  EXPECT_EQ(probe_label(settings, 2), "Chłodnia; \"B\"");
  EXPECT_EQ(probe_label(settings, 7), "S8");
  // A negative index stands for no probe and gives a dash; adding one as for the others would give
  // S0.
  EXPECT_EQ(probe_label(settings, -1), "—");
  // Fewer settings than probes: the number.
  EXPECT_EQ(probe_label({}, 4), "S5");
}

TEST(AlarmSetting, TheSameRulesIgnoreOnlyTheName) {
  AlarmSetting a;
  AlarmSetting renamed = a;
  renamed.name = "Mroźnia";
  EXPECT_TRUE(a.same_rules(renamed));
  AlarmSetting delayed = a;
  delayed.delay_minutes = 1;
  AlarmSetting held = a;
  held.hysteresis = 0.5;
  AlarmSetting unused = a;
  unused.in_use = false;
  AlarmSetting higher = a;
  higher.high = 100.5;
  // Each copy changes one field of a, so a comparison that left that field out would call the two
  // equal and fail here.
  for (const AlarmSetting& other : {delayed, held, unused, higher})
    EXPECT_FALSE(a.same_rules(other));
}

}  // namespace
}  // namespace kaldo
