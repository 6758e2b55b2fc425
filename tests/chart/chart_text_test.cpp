#include "chart/chart_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "readings.h"
#include "test_env.h"

namespace kaldo {
namespace {

TEST(ChartText, TimeLabelsAreZeroPaddedLocalTime) {
  const double t = to_epoch_seconds(make_local(2026, 2, 3, 4, 7, 59, 999999));
  const std::tuple<TimeUnit, bool, const char*> cases[] = {
      {TimeUnit::minute, true, "03.02 04:07"},
      {TimeUnit::minute, false, "04:07"},
      {TimeUnit::second, true, "03.02 04:07:59"},
      {TimeUnit::second, false, "04:07:59"},
      {TimeUnit::day, false, "03.02"},
      {TimeUnit::day, true, "03.02"},
  };
  for (const auto& [unit, with_date, text] : cases) {
    EXPECT_EQ(chart_time_label(t, unit, with_date), text) << text;
  }
  EXPECT_EQ(
      chart_time_label(to_epoch_seconds(make_local(2026, 12, 31, 23, 5)), TimeUnit::minute, true),
      "31.12 23:05");
}

double at(int day, int hour, int minute, int second = 0) {
  return to_epoch_seconds(make_local(2026, 3, static_cast<unsigned>(day), hour, minute, second));
}

// About the widths of the chart's own 8-point labels.
double label_width(TimeUnit unit, bool with_date) {
  return (unit == TimeUnit::second ? 50 : 33) + (with_date ? 33 : 0);
}

TEST(ChartText, TimeTicksTakeANiceStepAndLabelsThatNeverRepeat) {
  struct Case {
    const char* name;
    double x0, x1, plot_width, step;
    std::vector<std::string> labels;
  };
  const Case cases[] = {
      {"60 s: seconds, where one minute label was repeated",
       at(10, 9, 27, 30),
       at(10, 9, 28, 30),
       1213,
       10,
       {"09:27:30", "09:27:40", "09:27:50", "09:28:00", "09:28:10", "09:28:20", "09:28:30"}},
      {"60 s on a narrow plot",
       at(10, 9, 27, 30),
       at(10, 9, 28, 30),
       250,
       30,
       {"09:27:30", "09:28:00", "09:28:30"}},
      {"60 s across midnight: the date where it changes",
       at(10, 23, 59, 30),
       at(11, 0, 0, 30),
       1213,
       10,
       {"10.03 23:59:30", "23:59:40", "23:59:50", "11.03 00:00:00", "00:00:10", "00:00:20",
        "00:00:30"}},
      {"5 min",
       at(10, 9, 25, 0),
       at(10, 9, 30, 0),
       1213,
       60,
       {"09:25", "09:26", "09:27", "09:28", "09:29", "09:30"}},
      {"1 h, off the whole minute",
       at(10, 8, 29, 41),
       at(10, 9, 29, 41),
       1213,
       600,
       {"08:30", "08:40", "08:50", "09:00", "09:10", "09:20"}},
      {"24 h over midnight",
       at(10, 9, 28, 0),
       at(11, 9, 28, 0),
       1213,
       10800,
       {"10.03 12:00", "15:00", "18:00", "21:00", "11.03 00:00", "03:00", "06:00", "09:00"}},
      {"7 days: one label a day",
       at(10, 9, 28, 0),
       at(17, 9, 28, 0),
       1213,
       86400,
       {"11.03", "12.03", "13.03", "14.03", "15.03", "16.03", "17.03"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const double step = time_tick_step(c.x0, c.x1, c.plot_width, label_width);
    EXPECT_EQ(step, c.step);
    const auto ticks = time_ticks(c.x0, c.x1, step);
    std::vector<std::string> labels;
    for (const auto& t : ticks) {
      labels.push_back(t.label);
      EXPECT_GE(t.time, c.x0);
      EXPECT_LE(t.time, c.x1);
    }
    EXPECT_EQ(labels, c.labels);
  }
}

TEST(ChartText, EveryWindowGetsDistinctLabelsInOrder) {
  for (double span : {1.0, 7.0, 60.0, 61.0, 299.0, 3601.0, 86399.0, 90000.0, 604800.0}) {
    for (double width : {150.0, 600.0, 1213.0, 3000.0}) {
      SCOPED_TRACE(std::to_string(span) + " s on " + std::to_string(width));
      const double x0 = at(10, 23, 58, 17) + 0.25;
      const double step = time_tick_step(x0, x0 + span, width, label_width);
      EXPECT_TRUE(std::find(TIME_STEPS.begin(), TIME_STEPS.end(), step) != TIME_STEPS.end() ||
                  std::fmod(step, 86400.0) == 0)
          << step;
      EXPECT_LE(span / step, MAX_TIME_STEPS);
      const auto ticks = time_ticks(x0, x0 + span, step);
      for (std::size_t i = 1; i < ticks.size(); ++i) {
        EXPECT_GT(ticks[i].time, ticks[i - 1].time);
        EXPECT_NE(ticks[i].label, ticks[i - 1].label);
      }
    }
  }
}

#ifndef _WIN32  // zone names such as "Europe/Warsaw" in TZ are a POSIX C library feature
TEST(ChartText, TicksAcrossClockChangesStayInOrderAndDistinct) {
  const testing::ScopedTimeZone warsaw("Europe/Warsaw");
  for (const LocalTime start : {make_local(2026, 3, 28, 22), make_local(2026, 10, 24, 22)}) {
    const double x0 = to_epoch_seconds(start);
    for (double step : {900.0, 3600.0, 10800.0}) {
      const auto ticks = time_ticks(x0, x0 + 8 * 3600, step);
      ASSERT_FALSE(ticks.empty());
      std::set<std::string> labels;
      for (std::size_t i = 0; i < ticks.size(); ++i) {
        if (i > 0) {
          EXPECT_GT(ticks[i].time, ticks[i - 1].time) << ticks[i].label;
        }
        EXPECT_TRUE(labels.insert(ticks[i].label).second) << ticks[i].label;
      }
    }
  }
}
#endif

TEST(ChartText, ValueLabelsAreWholeNumbers) {
  const std::pair<double, const char*> cases[] = {{25.0, "25"}, {-3.2, "-3"}, {-0.4, "0"},
                                                  {24.5, "24"}, {25.5, "26"}, {99.99, "100"}};
  for (const auto& [value, text] : cases) EXPECT_EQ(chart_value_label(value), text) << value;
}

TEST(ChartText, CursorTextShowsEveryProbeOrADash) {
  Sample s;
  s.timestamp = make_local(2026, 1, 31, 14, 5, 9, 870000);
  // S2 absent, S3 not valid, S4 without a valid entry, S5 to S8 missing.
  const std::vector<std::optional<double>> temperatures{23.454, std::nullopt, 30.0, -1.005};
  const std::vector<bool> present(4, true);
  s.readings = testing::readings_of(temperatures, present, {true, true, false});
  EXPECT_EQ(cursor_text(s),
            "2026-01-31 14:05:09\n"
            "S1: 23.45 °C\n"
            "S2: —\n"
            "S3: —\n"
            "S4: —\n"
            "S5: —\n"
            "S6: —\n"
            "S7: —\n"
            "S8: —");
  s.readings = testing::readings_of(temperatures, present, {true, true, true, true});
  EXPECT_NE(cursor_text(s).find("S3: 30.00 °C\nS4: -1.00 °C\n"), std::string::npos);
  // A probe that is not present reads nothing, whatever its valid flag says.
  s.readings =
      testing::readings_of(temperatures, {true, true, false, true}, {true, true, true, true});
  EXPECT_NE(cursor_text(s).find("S3: —\nS4: -1.00 °C\n"), std::string::npos);
}

TEST(ChartText, CursorTextNamesTheProbesInUse) {
  Sample s;
  s.timestamp = make_local(2026, 1, 31, 14, 5, 9);
  s.readings = testing::readings_of({5.0, 6.0, 7.0}, {true, true, true}, {true, true, true});
  std::vector<AlarmSetting> probes(8);
  probes[0].name = "Mroźnia; \"1\"";
  for (std::size_t p = 2; p < 8; ++p) probes[p].in_use = false;
  EXPECT_EQ(cursor_text(s, probes), "2026-01-31 14:05:09\nMroźnia; \"1\": 5.00 °C\nS2: 6.00 °C");
}

}  // namespace
}  // namespace kaldo
