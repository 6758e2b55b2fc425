// The thresholds in force over a period, from the audit trail, and the
// statistics counting only the readings of present probes.
#include "history/thresholds_in_force.h"

#include <gtest/gtest.h>

#include "history/statistics.h"
#include "storage/daily_storage.h"
#include "test_env.h"

namespace kaldo {
namespace {

using testing::TempDir;
using testing::write_bytes;

const LocalDate DAY{std::chrono::year{2026}, std::chrono::month{3}, std::chrono::day{10}};
LocalTime at(int day, int hour, int minute = 0) { return make_local(2026, 3, day, hour, minute); }

AppSettings today() {
  AppSettings s;
  s.alarms[0] = {false, 0.0, true, 8.0, "Mroźnia 1"};
  return s;
}

class ThresholdsInForce : public ::testing::Test {
 protected:
  void change(LocalTime when, std::vector<std::tuple<std::string, std::string, std::string>> rows) {
    std::vector<AuditRow> out;
    for (auto& [setting, old_value, new_value] : rows)
      out.push_back({when, "jan", setting, old_value, new_value});
    append_audit_rows(dir_.path(), "KALDO8", out);
  }
  SettingsHistory over(int days) const {
    return thresholds_in_force(dir_.path(), "KALDO8", DayRange::from(DAY, days), today());
  }
  TempDir dir_;
};

TEST_F(ThresholdsInForce, WithoutATrailTheSettingsOfTodayHoldThroughout) {
  const SettingsHistory h = over(1);
  ASSERT_EQ(h.steps.size(), 1u);
  EXPECT_EQ(h.steps[0].from, DayRange::from(DAY, 1).start());
  EXPECT_EQ(h.steps[0].alarms, today().alarms);
  EXPECT_TRUE(h.changes.empty());
  EXPECT_TRUE(h.damaged.empty());
}

TEST_F(ThresholdsInForce, EachChangeIsAStepAndLaterChangesAreUndone) {
  // On the 10th the high threshold went 6 -> 7 at 09:00 and S1 got its name
  // and 7 -> 8 at 15:00 (one change of two settings); on the 12th the name
  // changed again, after the period.
  change(at(10, 9), {{"S1_high", "6,00", "7,00"}});
  change(at(10, 15), {{"S1_name", "", "Zamrażarka"}, {"S1_high", "7,00", "8,00"}});
  change(at(12, 8), {{"S1_name", "Zamrażarka", "Mroźnia 1"}});
  const SettingsHistory h = over(2);
  ASSERT_EQ(h.steps.size(), 3u);
  EXPECT_EQ(h.steps[0].from, at(10, 0));
  EXPECT_EQ(h.steps[0].alarms[0].high, 6.0);
  EXPECT_EQ(h.steps[0].alarms[0].name, "");
  EXPECT_EQ(h.steps[1].from, at(10, 9));
  EXPECT_EQ(h.steps[1].alarms[0].high, 7.0);
  EXPECT_EQ(h.steps[2].from, at(10, 15));
  EXPECT_EQ(h.steps[2].alarms[0].high, 8.0);
  EXPECT_EQ(h.steps[2].alarms[0].name, "Zamrażarka");
  // The period's changes only, as written.
  ASSERT_EQ(h.changes.size(), 3u);
  EXPECT_EQ(h.changes[1].setting, "S1_name");

  // A period after the last change: today's settings, no change.
  const SettingsHistory later =
      thresholds_in_force(dir_.path(), "KALDO8", DayRange::from(local_date(at(15, 0)), 1), today());
  ASSERT_EQ(later.steps.size(), 1u);
  EXPECT_EQ(later.steps[0].alarms, today().alarms);
}

TEST_F(ThresholdsInForce, ChangesOfOtherSettingsAndUnreadableRowsMakeNoStep) {
  change(at(10, 9), {{"interval_seconds", "5", "60"}, {"S1_colour", "red", "blue"}});
  change(at(10, 10), {{"S1_high", "hot", "8,00"}});
  const auto path =
      dir_.path() / DailyStorage::day_file_name("KALDO8", DAY, DailyStorage::DayFile::audit);
  std::string text = testing::read_bytes(path);
  write_bytes(path, text + "2026-03-10;1x:00:00;jan;S1_high;8,00;9,00\n");
  const SettingsHistory h = over(1);
  EXPECT_EQ(h.steps.size(), 1u);
  EXPECT_EQ(h.steps[0].alarms, today().alarms);
  EXPECT_EQ(h.changes.size(), 3u);
  EXPECT_EQ(h.damaged, (std::vector<SettingsHistory::Damaged>{{DAY, 1, path.filename().string()}}));
}

TEST(HistoryStatistics, AReadingOfAProbeNotPresentIsNotCounted) {
  // S1 reads 5 and 7 while present, and 99 marked valid while not present.
  std::vector<Sample> samples;
  const double values[] = {5.0, 99.0, 7.0};
  for (int i = 0; i < 3; ++i) {
    Sample s;
    s.timestamp = at(10, 12, i);
    s.readings.set(0, values[i], i != 1, true);
    s.status[0] = i == 1 ? ProbeStatus::missing : ProbeStatus::ok;
    samples.push_back(s);
  }
  const RangeStatistics stats = compute_statistics(samples, at(10, 12), at(10, 12, 3));
  const ProbeStatistics& s1 = stats.probes[0];
  EXPECT_EQ(s1.readings, 2);
  EXPECT_EQ(s1.min, 5.0);
  EXPECT_EQ(s1.max, 7.0);
  EXPECT_EQ(s1.mean, 6.0);
}

}  // namespace
}  // namespace kaldo
