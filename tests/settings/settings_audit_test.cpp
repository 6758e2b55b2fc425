// The user's choices as the audit trail writes them, and read back.
#include "settings/settings_audit.h"

#include <gtest/gtest.h>

namespace kaldo {
namespace {

AppSettings base() {
  AppSettings s;
  s.data_dir = "/srv/pomiary";
  return s;
}

TEST(SettingsAudit, AChangeIsTheSettingsWhoseTextDiffers) {
  const AppSettings before = base();
  const struct {
    const char* what;
    void (*change)(AppSettings&);
    std::vector<SettingChange> expected;
  } cases[] = {
      {"nothing", [](AppSettings&) {}, {}},
      {"the interval",
       [](AppSettings& s) { s.interval_seconds = 60; },
       {{"interval_seconds", "5", "60"}}},
      {"the folder",
       [](AppSettings& s) { s.data_dir = "D:\\Pomiary; 2"; },
       {{"data_dir", "/srv/pomiary", "D:\\Pomiary; 2"}}},
      {"language and sound",
       [](AppSettings& s) { s.language = "DE", s.alarm_sound = false; },
       {{"language", "PL", "DE"}, {"alarm_sound", "1", "0"}}},
      {"a probe's thresholds, with a decimal comma",
       [](AppSettings& s) {
         s.alarms[2] = {true, -18.5, true, 8.0};
       },
       {{"S3_low_enabled", "0", "1"},
        {"S3_low", "0,00", "-18,50"},
        {"S3_high_enabled", "0", "1"},
        {"S3_high", "100,00", "8,00"}}},
      {"a value two decimals do not hold",
       [](AppSettings& s) { s.alarms[0].high = 100.004; },
       {{"S1_high", "100,00", "100,004"}}},
      {"name, in use, delay, hysteresis",
       [](AppSettings& s) {
         s.alarms[7].name = "Regał \"A\"";
         s.alarms[7].in_use = false;
         s.alarms[7].delay_minutes = 15;
         s.alarms[7].hysteresis = 0.5;
       },
       {{"S8_name", "", "Regał \"A\""},
        {"S8_in_use", "1", "0"},
        {"S8_delay_min", "0", "15"},
        {"S8_hysteresis", "0,00", "0,50"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    AppSettings after = before;
    c.change(after);
    EXPECT_EQ(setting_changes(before, after), c.expected);
  }
}

TEST(SettingsAudit, EveryTextWrittenIsReadBack) {
  AppSettings changed = base();
  changed.interval_seconds = 900;
  changed.language = "HU";
  changed.alarm_sound = false;
  changed.alarms[0] = {true, 2.0, true, 8.0, "Mroźnia; \"1\"", false, 60, 5.0};
  changed.alarms[5].high = 100.004;
  AppSettings rebuilt = base();
  for (const SettingChange& c : setting_changes(base(), changed))
    EXPECT_TRUE(apply_audit_value(rebuilt, c.setting, c.new_value)) << c.setting;
  EXPECT_EQ(rebuilt, changed);
}

TEST(SettingsAudit, AnotherVersionsOrADamagedRowsTextChangesNothing) {
  // Named, so that the table's pointer into it outlives the table's line.
  const std::string too_long_name(41, 'x');
  const struct {
    const char* setting;
    const char* value;
  } refused[] = {
      {"interval_seconds", "7"},
      {"interval_seconds", "x"},
      {"language", "xx"},
      {"alarm_sound", "yes"},
      {"data_dir", ""},
      {"S9_high", "8,00"},
      {"S0_high", "8,00"},
      {"S1_colour", "red"},
      {"S1_high", "hot"},
      {"S1_high", "400,00"},
      {"S1_delay_min", "61"},
      {"S1_delay_min", "1,5"},
      {"S1_hysteresis", "9,00"},
      {"S1_in_use", "2"},
      {"S1_name", "a\nb"},
      {"S1_name", too_long_name.c_str()},
      {"", ""},
      {"S1", "1"},
  };
  for (const auto& r : refused) {
    SCOPED_TRACE(std::string(r.setting) + "=" + r.value);
    AppSettings s = base();
    EXPECT_FALSE(apply_audit_value(s, r.setting, r.value));
    EXPECT_EQ(s, base());
  }
  // A low threshold raised past the high one is a step a change of both
  // passes through: taken, as the trail says.
  AppSettings s = base();
  s.alarms[0] = {true, 2.0, true, 8.0};
  EXPECT_TRUE(apply_audit_value(s, "S1_low", "9,00"));
  EXPECT_EQ(s.alarms[0].low, 9.0);
}

}  // namespace
}  // namespace kaldo
