// Named probes, probes out of use and the alarm delay through the session:
// what reaches the day files, the alarm file and the alerts.
#include <gtest/gtest.h>

#include "session_fixture.h"

namespace kaldo::testing {
namespace {

using ProbeSessionTest = SessionTest;

// The alarm-file rows of probes after the header (not the program's own
// events), each as its probe and kind.
std::vector<std::string> kinds(const std::vector<std::string>& lines) {
  std::vector<std::string> out;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const auto& l = lines[i];
    const std::size_t probe = l.find(';', l.find(';') + 1) + 1;
    if (l.compare(probe, 1, ";") == 0) continue;
    const std::size_t kind_end = l.find(';', l.find(';', probe) + 1);
    out.push_back(l.substr(probe, kind_end - probe));
  }
  return out;
}

TEST_F(ProbeSessionTest, ADelayedAlarmIsWrittenOnceAfterItsDelayAtTheReadingsTime) {
  settings_.alarms[0] = {false, 0.0, true, 30.0};
  settings_.alarms[0].delay_minutes = 1;
  auto s = make_session();
  connect(*s);
  // S1 reads 31 every 5 s: 60 s beyond the threshold make the alarm.
  for (int i = 0; i <= 12; ++i) {
    StateSnapshot r = reading();
    r.readings.set(0, 31.0, true, true);
    feed(*s, r);
    SCOPED_TRACE(i);
    EXPECT_EQ(s->shown_sample()->status[0], i < 12 ? ProbeStatus::ok : ProbeStatus::alarm_high);
    mono_ += 5.0;
    now_ += std::chrono::seconds(5);
  }
  EXPECT_EQ(kinds(lines_of(alarm_file())), std::vector<std::string>{"S1;ALARM_GORNY"});
  EXPECT_NE(lines_of(alarm_file()).back().find("12:01:00;S1;ALARM_GORNY;31,00;30,00"),
            std::string::npos);
  EXPECT_EQ(s->state().probes_in_alarm, std::vector<int>{0});
}

TEST_F(ProbeSessionTest, RenamingAProbeKeepsItsDelayedAlarmStanding) {
  settings_.alarms[0] = {false, 0.0, true, 30.0};
  settings_.alarms[0].delay_minutes = 10;
  auto s = make_session();
  connect(*s);
  StateSnapshot hot = reading();
  hot.readings.set(0, 31.0, true, true);
  feed(*s, hot);
  mono_ += 600.0;
  feed(*s, hot);
  ASSERT_EQ(s->shown_sample()->status[0], ProbeStatus::alarm_high);
  std::vector<AlarmSetting> renamed = s->settings().alarms;
  renamed[0].name = "Mroźnia 1";
  EXPECT_FALSE(s->set_thresholds(renamed));
  mono_ += 5.0;
  feed(*s, hot);
  EXPECT_EQ(s->shown_sample()->status[0], ProbeStatus::alarm_high);
  // A change of the threshold itself starts the delay again.
  renamed[0].high = 30.5;
  EXPECT_FALSE(s->set_thresholds(renamed));
  mono_ += 5.0;
  feed(*s, hot);
  EXPECT_EQ(s->shown_sample()->status[0], ProbeStatus::ok);
}

TEST_F(ProbeSessionTest, AProbeNotInUseRaisesNothingAndItsRawValueIsStillRecorded) {
  settings_.alarms[2] = {false, 0.0, true, 30.0};
  settings_.alarms[2].in_use = false;
  auto s = make_session();
  connect(*s);
  StateSnapshot r = reading();
  r.readings.set(2, 45.0, true, true);
  r.readings.set(3, std::nullopt, false, false);  // taken out of the fridge: S4 stays in use
  feed(*s, r);
  r.readings.set(2, std::nullopt, false, false);
  feed(*s, r);
  const auto rows = lines_of(day_file());
  ASSERT_EQ(rows.size(), 3u);
  // The data file keeps its columns: the raw value and flags, no status.
  EXPECT_NE(rows[1].find(";45,00;1;1;;"), std::string::npos) << rows[1];
  EXPECT_NE(rows[2].find(";;0;0;;"), std::string::npos) << rows[2];
  EXPECT_TRUE(kinds(lines_of(alarm_file())).empty());
  EXPECT_TRUE(s->state().probes_in_alarm.empty());
  ASSERT_FALSE(view_.alerts.empty());
  for (const Alarm& a : view_.alerts.back().standing) EXPECT_NE(a.probe, 2);
}

TEST_F(ProbeSessionTest, AnEntryKeepsTheNameItsProbeHadThen) {
  settings_.alarms[1] = {false, 0.0, true, 30.0, "Mroźnia 1"};
  auto s = make_session();
  connect(*s);
  StateSnapshot r = reading();
  r.readings.set(1, 35.0, true, true);
  feed(*s, r);
  ASSERT_FALSE(view_.entries.empty());
  const LogEntry alarm = view_.entries.back();
  EXPECT_EQ(alarm.probe, 1);
  EXPECT_EQ(entry_probe_text(alarm), "Mroźnia 1");
  std::vector<AlarmSetting> renamed = s->settings().alarms;
  renamed[1].name = "Chłodnia 2";
  EXPECT_FALSE(s->set_thresholds(renamed));
  // Renamed since: the entry still names the place where it happened.
  int of_s2 = 0;
  for (const LogEntry& e : s->entries().newest_first()) {
    if (e.probe != 1) continue;
    ++of_s2;
    EXPECT_EQ(entry_probe_text(e), "Mroźnia 1");
  }
  EXPECT_GT(of_s2, 0);
}

}  // namespace
}  // namespace kaldo::testing
