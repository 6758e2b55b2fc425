#include "chart/chart_model.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <random>
#include <string>

#include "readings.h"
#include "test_env.h"

namespace kaldo {
namespace {

using std::chrono::seconds;

const LocalTime T0 = make_local(2026, 3, 10, 12, 0, 0);

// Every listed probe present; all valid unless a list says otherwise.
Sample sample_at(LocalTime ts, const std::vector<std::optional<double>>& temps,
                 std::vector<bool> valid = {}) {
  Sample s;
  s.timestamp = ts;
  if (valid.empty()) valid.assign(temps.size(), true);
  s.readings = testing::readings_of(temps, std::vector<bool>(temps.size(), true), valid);
  return s;
}

Sample all_probes(LocalTime ts, double celsius) {
  return sample_at(ts, std::vector<std::optional<double>>(8, celsius));
}

// Counts the changes a drawn chart would repaint for.
class CountingModel : public ChartModel {
 public:
  CountingModel() {
    set_on_change([this] { ++redraws; });
  }
  int redraws = 0;
};

class ChartModelTest : public ::testing::Test {
 protected:
  ChartModelTest() {
    chart.now = [this] { return clock; };
  }

  // n samples `step` seconds apart from T0, every probe at `celsius`.
  void load(int n, int step, double celsius = 25.0) {
    std::vector<Sample> list;
    for (int i = 0; i < n; ++i) list.push_back(all_probes(T0 + seconds(i * step), celsius));
    chart.set_samples(std::move(list));
  }

  static double tv(LocalTime t) { return to_epoch_seconds(t); }
  double width() const {
    const auto [x0, x1] = chart.time_bounds();
    return x1 - x0;
  }

  CountingModel chart;
  double clock = 1.8e9;
};

TEST_F(ChartModelTest, EmptyChartShowsTheHourUpToNowAndTheThresholdsAlone) {
  EXPECT_EQ(chart.time_bounds(), (std::pair{clock - 3600.0, clock}));
  clock += 42.5;  // read anew at every call
  EXPECT_EQ(chart.time_bounds(), (std::pair{clock - 3600.0, clock}));
  EXPECT_TRUE(chart.visible_samples(clock - 3600, clock).empty());
  EXPECT_EQ(chart.y_bounds({}), (std::pair{0.0, 100.0}));

  auto alarms = std::vector<AlarmSetting>(8);
  alarms[3].high_enabled = true;
  alarms[3].high = 80.0;
  chart.set_alarms(alarms);
  const auto [y0, y1] = chart.y_bounds({});
  EXPECT_DOUBLE_EQ(y0, 73.0);
  EXPECT_DOUBLE_EQ(y1, 87.0);
}

TEST_F(ChartModelTest, OneInstantGetsAMinuteWindow) {
  for (int n : {1, 3}) {
    SCOPED_TRACE(n);
    std::vector<Sample> list(n, all_probes(T0, 20.0));
    chart.set_samples(std::move(list));
    EXPECT_EQ(chart.time_bounds(), (std::pair{tv(T0), tv(T0) + 60.0}));
  }
}

TEST_F(ChartModelTest, FiveSecondsZoomToAMinuteAndPanByAQuarterMinute) {
  load(6, 1);
  const double x0 = tv(T0);
  EXPECT_EQ(chart.time_bounds(), (std::pair{x0, x0 + 5.0}));
  EXPECT_EQ(chart.current_span(), (std::tuple{x0, x0 + 5.0, 60.0}));

  chart.zoom(0.67);
  EXPECT_DOUBLE_EQ(*chart.view_start, x0);
  EXPECT_DOUBLE_EQ(*chart.view_end, x0 + 60.0);

  chart.show_all();
  chart.pan(0.25);  // the shift is measured on the 60 s span, the width stays 5 s
  EXPECT_DOUBLE_EQ(*chart.view_start, x0 + 15.0);
  EXPECT_DOUBLE_EQ(*chart.view_end, x0 + 20.0);
  EXPECT_FALSE(chart.follow_latest);
}

TEST_F(ChartModelTest, ZoomStopsAtAMinuteAndAWeek) {
  load(100, 600);
  for (int i = 0; i < 40; ++i) chart.zoom(0.5);
  EXPECT_DOUBLE_EQ(width(), ChartModel::MIN_WINDOW_SECONDS);
  for (int i = 0; i < 40; ++i) chart.zoom(2.0);
  EXPECT_DOUBLE_EQ(width(), ChartModel::MAX_WINDOW_SECONDS);
}

TEST_F(ChartModelTest, ZoomKeepsTheCentreTimeInPlace) {
  load(100, 60);  // 5940 s
  const auto [x0, x1] = chart.time_bounds();
  const double centre = x0 + 0.3 * (x1 - x0);
  chart.zoom(0.5, centre);
  EXPECT_DOUBLE_EQ((centre - *chart.view_start) / width(), 0.3);
  EXPECT_DOUBLE_EQ(width(), 0.5 * (x1 - x0));
}

TEST_F(ChartModelTest, ZoomAroundACentreOutsideTheWindowPutsAnEdgeThere) {
  struct Case {
    double offset;  // centre relative to the window start
    bool start_at_centre;
  };
  for (const Case c : {Case{-1000.0, true}, Case{99999.0, false}}) {
    SCOPED_TRACE(c.offset);
    load(100, 60);
    const double centre = tv(T0) + c.offset;
    chart.zoom(0.5, centre);
    EXPECT_DOUBLE_EQ(c.start_at_centre ? *chart.view_start : *chart.view_end, centre);
    EXPECT_DOUBLE_EQ(width(), 0.5 * 5940.0);
  }
}

TEST_F(ChartModelTest, ValueRange) {
  const std::optional<double> none;
  struct Case {
    const char* name;
    Sample sample;
    std::optional<double> high_threshold;
    double y0, y1;
  };
  const Case cases[] = {
      {"equal readings", all_probes(T0, 25.0), {}, 18.0, 32.0},
      {"absent and invalid ignored",
       sample_at(T0, {25.0, 200.0, none, -90.0}, {true, false, true, false}),
       {},
       18.0,
       32.0},
      {"no valid entry ignored", sample_at(T0, {25.0, 200.0}, {true}), {}, 18.0, 32.0},
      {"not finite ignored",
       sample_at(T0, {25.0, std::numeric_limits<double>::infinity()}),
       {},
       18.0,
       32.0},
      {"twelve per cent margin", sample_at(T0, {0.0, 40.0}), {}, -4.8, 44.8},
      {"threshold far away", all_probes(T0, 25.0), 80.0, 18.4, 86.6},
      {"only the first eight probes",
       sample_at(T0, {25, 25, 25, 25, 25, 25, 25, 25, 900}),
       {},
       18,
       32},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto alarms = std::vector<AlarmSetting>(8);
    if (c.high_threshold) {
      alarms[0].high_enabled = true;
      alarms[0].high = *c.high_threshold;
    }
    chart.set_alarms(alarms);
    chart.set_samples({c.sample});
    const auto [y0, y1] = chart.y_bounds(chart.samples());
    EXPECT_DOUBLE_EQ(y0, c.y0);
    EXPECT_DOUBLE_EQ(y1, c.y1);
    EXPECT_EQ(chart.y_bounds_of_range(0, 1), (std::pair{y0, y1}));
  }
}

TEST_F(ChartModelTest, VisibleSlice) {
  load(10, 60);  // t = x + 0, 60, ..., 540
  const double x = tv(T0);
  struct Case {
    double x0, x1;
    std::size_t first, last;
  };
  const Case cases[] = {
      {x + 180, x + 360, 2, 8},    // edges on samples 3 and 6: one neighbour each side
      {x + 190, x + 200, 3, 5},    // between two samples: just those two
      {x - 900, x - 100, 0, 1},    // before all: the first sample only
      {x + 900, x + 1000, 9, 10},  // after all: the last sample only
      {x - 100, x + 1000, 0, 10},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.x0 - x);
    EXPECT_EQ(chart.visible_range(c.x0, c.x1), (std::pair{c.first, c.last}));
    const auto visible = chart.visible_samples(c.x0, c.x1);
    EXPECT_EQ(visible.size(), c.last - c.first);
    EXPECT_EQ(visible.data(), chart.samples().data() + c.first);
  }
}

TEST_F(ChartModelTest, NeighboursJustOutsideTheWindowWidenTheRangeAndNoOthers) {
  std::vector<Sample> list;
  const double readings[] = {-1000, -1000, -50, 20, 21, 22, 23, 150, 1000, 1000};
  for (int i = 0; i < 10; ++i) list.push_back(sample_at(T0 + seconds(60 * i), {readings[i]}));
  chart.set_samples(std::move(list));
  chart.view_start = tv(T0) + 180;
  chart.view_end = tv(T0) + 360;
  const auto [x0, x1] = chart.time_bounds();
  const auto [y0, y1] = chart.y_bounds(chart.visible_samples(x0, x1));
  EXPECT_DOUBLE_EQ(y0, -50 - 24.0);
  EXPECT_DOUBLE_EQ(y1, 150 + 24.0);
}

TEST_F(ChartModelTest, RangeOfTheFlatSeriesMatchesTheSamples) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> temp(-30, 120);
  std::uniform_int_distribution<int> roll(0, 9);
  std::vector<Sample> list;
  for (int i = 0; i < 500; ++i) {
    std::vector<std::optional<double>> t(roll(rng) == 0 ? 3 : 8);
    std::vector<bool> valid(t.size());
    for (std::size_t p = 0; p < t.size(); ++p) {
      if (roll(rng) != 0) t[p] = temp(rng);
      valid[p] = roll(rng) != 0;
    }
    list.push_back(sample_at(T0 + seconds(i), t, valid));
  }
  chart.set_samples(std::move(list));
  for (int i = 0; i < 50; ++i) {
    const double a = tv(T0) + roll(rng) * 50, b = a + roll(rng) * 7;
    const auto [first, last] = chart.visible_range(a, b);
    EXPECT_EQ(chart.y_bounds_of_range(first, last), chart.y_bounds(chart.visible_samples(a, b)));
  }
}

TEST_F(ChartModelTest, SampleOfANewDateStartsANewList) {
  load(10, 60);
  chart.show_24h();
  chart.zoom(0.5);
  chart.follow_latest = true;
  const Sample next_day = all_probes(make_local(2026, 3, 11, 0, 0, 1), 30.0);
  chart.append_sample(next_day);
  ASSERT_EQ(chart.samples().size(), 1u);
  EXPECT_EQ(chart.samples()[0].timestamp, next_day.timestamp);
  EXPECT_EQ(chart.timestamps(), std::vector<double>{tv(next_day.timestamp)});
  EXPECT_FALSE(chart.view_start);
  EXPECT_FALSE(chart.view_end);
  EXPECT_TRUE(chart.follow_latest);  // untouched; no effect without a window
  EXPECT_EQ(chart.time_bounds(), (std::pair{tv(next_day.timestamp), tv(next_day.timestamp) + 60}));
}

TEST_F(ChartModelTest, FollowingWindowEndsAtEachAppendedSample) {
  load(10, 60);
  chart.show_24h();
  EXPECT_TRUE(chart.follow_latest);
  EXPECT_DOUBLE_EQ(*chart.view_end, tv(T0) + 540);
  for (int i = 1; i <= 3; ++i) {
    const LocalTime ts = T0 + seconds(540 + 5 * i) + std::chrono::microseconds(250000);
    chart.append_sample(all_probes(ts, 25.0));
    EXPECT_EQ(*chart.view_end, tv(ts));
    EXPECT_DOUBLE_EQ(*chart.view_end - *chart.view_start, 86400.0);
  }
  chart.pan(-0.25);  // fixed from now on
  const auto fixed = chart.time_bounds();
  chart.append_sample(all_probes(T0 + seconds(600), 25.0));
  EXPECT_EQ(chart.time_bounds(), fixed);
}

TEST_F(ChartModelTest, Last24HoursOfAnEmptyChartEndNow) {
  chart.show_24h();
  EXPECT_EQ(*chart.view_end, clock);
  EXPECT_EQ(*chart.view_start, clock - 86400.0);
}

TEST_F(ChartModelTest, SetSamplesResetsTheViewUnlessAskedToKeepIt) {
  load(10, 60);
  chart.show_24h();
  const auto view = chart.time_bounds();
  chart.set_samples({all_probes(T0 + seconds(99999), 1.0)}, true);
  EXPECT_EQ(chart.time_bounds(), view);
  EXPECT_TRUE(chart.follow_latest);
  chart.set_samples({all_probes(T0, 1.0)});
  EXPECT_FALSE(chart.view_start || chart.view_end || chart.follow_latest);
}

TEST_F(ChartModelTest, EveryChangeEndsWithOneRedraw) {
  const std::pair<const char*, std::function<void()>> ops[] = {
      {"set_samples", [&] { chart.set_samples({all_probes(T0, 1.0)}); }},
      {"append_sample", [&] { chart.append_sample(all_probes(T0 + seconds(5), 1.0)); }},
      {"set_alarms", [&] { chart.set_alarms(std::vector<AlarmSetting>(8)); }},
      {"zoom", [&] { chart.zoom(0.67); }},
      {"pan", [&] { chart.pan(0.25); }},
      {"show_24h", [&] { chart.show_24h(); }},
      {"show_all", [&] { chart.show_all(); }},
      {"set_view", [&] { chart.set_view(1.0, 2.0, false); }},
      {"set_gap_seconds", [&] { chart.set_gap_seconds(30.0); }},
  };
  for (const auto& [name, op] : ops) {
    SCOPED_TRACE(name);
    const int before = chart.redraws;
    op();
    EXPECT_EQ(chart.redraws, before + 1);
  }
}

TEST_F(ChartModelTest, NearestSampleTakesTheLaterOneOnATie) {
  chart.set_samples(
      {all_probes(T0, 1), all_probes(T0 + seconds(10), 1), all_probes(T0 + seconds(20), 1)});
  EXPECT_FALSE(CountingModel().nearest_index(0));
  const double x = tv(T0);
  const std::pair<double, std::size_t> cases[] = {{-5, 0},   {4.9, 0}, {5, 1}, {10, 1},
                                                  {14.9, 1}, {15, 2},  {99, 2}};
  for (const auto& [offset, index] : cases) {
    SCOPED_TRACE(offset);
    EXPECT_EQ(chart.nearest_index(x + offset), index);
  }
}

TEST_F(ChartModelTest, OutagesAreStepsLongerThanTheThreshold) {
  // 5 s apart, then 15 s, then 15.5 s, then 40 minutes.
  const int offsets[] = {0, 5, 20, 35, 2435};
  std::vector<Sample> list;
  for (int s : offsets) list.push_back(all_probes(T0 + seconds(s), 20));
  list[3].timestamp += std::chrono::milliseconds(500);
  chart.set_samples(std::move(list));
  EXPECT_FALSE(chart.gap_before(2));  // unset: none
  chart.set_gap_seconds(15);
  const bool expected[] = {false, false, false, true, true};
  for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(chart.gap_before(i), expected[i]) << i;
  EXPECT_FALSE(chart.gap_before(99));
}

TEST_F(ChartModelTest, CursorShowsNothingInsideAnOutage) {
  // Every 5 s for a minute, 40 minutes without samples, a minute again.
  std::vector<Sample> list;
  for (int i = 0; i <= 12; ++i) list.push_back(all_probes(T0 + seconds(5 * i), 20));
  for (int i = 0; i <= 12; ++i) list.push_back(all_probes(T0 + seconds(2460 + 5 * i), 20));
  chart.set_samples(std::move(list));
  const double x = tv(T0);
  struct Case {
    double offset, reach;
    std::optional<std::size_t> shown;
  };
  const auto none = std::optional<std::size_t>();
  const Case cases[] = {
      {30, 0, 6},         // between samples 5 s apart: the nearest
      {62.5, 0, 12},      // 2.5 s into the outage
      {67.5, 0, 12},      // half the threshold: still the last before it
      {67.6, 0, none},    // beyond it: nothing is there
      {1250, 0, none},    // the middle of the outage
      {1250, 1300, 12},   // within reach of the pointer (a few pixels at a wide zoom)
      {2452.4, 0, none},  // 7.6 s before the first after it
      {2452.5, 0, 13},   {-7.6, 0, none},  // before the first sample
      {-7.5, 0, 0},      {2527.5, 0, 25},  // after the last
      {2527.6, 0, none},
  };
  chart.set_gap_seconds(15);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.offset);
    EXPECT_EQ(chart.cursor_index(x + c.offset, c.reach), c.shown);
  }
  // Without a threshold the nearest sample is shown everywhere, as before.
  chart.set_gap_seconds(ChartModel::NO_GAPS);
  EXPECT_EQ(chart.cursor_index(x + 1250, 0), 12u);
  EXPECT_EQ(chart.cursor_index(x - 1e6, 0), 0u);
}

TEST_F(ChartModelTest, OutOfOrderTimesGiveSomeSliceAndNeverAnInvalidOne) {
  std::vector<Sample> list;
  for (int i = 0; i < 20; ++i) list.push_back(all_probes(T0 + seconds((i * 7) % 20 * 60), 1.0));
  chart.set_samples(std::vector<Sample>(list));
  for (int a = -2; a < 22; ++a) {
    for (int b = a; b < 22; b += 3) {
      const auto [first, last] = chart.visible_range(tv(T0) + a * 60, tv(T0) + b * 60);
      EXPECT_LE(first, last);
      EXPECT_LE(last, list.size());
    }
  }
}

#ifndef _WIN32  // zone names such as "Europe/Warsaw" in TZ are a POSIX C library feature
// The time values of a list come from a per-hour shortcut; across clock
// changes they must still equal the direct conversion. The hour that repeats
// when the clocks go back has no single answer (the C library picks either
// reading depending on its earlier calls), so it is left out.
TEST_F(ChartModelTest, TimeValuesOfAListEqualTheDirectConversionAcrossClockChanges) {
  const testing::ScopedTimeZone warsaw("Europe/Warsaw");
  for (const LocalTime start : {make_local(2026, 3, 28, 22, 0, 0), make_local(2026, 10, 24, 22)}) {
    std::vector<Sample> list;
    for (int i = 0; i < 600; ++i) {
      list.push_back(all_probes(start + std::chrono::microseconds(37'250'001LL * i), 20.0));
    }
    chart.set_samples(std::vector<Sample>(list));
    const LocalTime repeated = make_local(2026, 10, 25, 2);
    for (std::size_t i = 0; i < list.size(); ++i) {
      const LocalTime ts = list[i].timestamp;
      if (ts >= repeated && ts < repeated + std::chrono::hours(1)) continue;
      ASSERT_EQ(chart.timestamps()[i], to_epoch_seconds(ts)) << format_iso(ts);
    }
  }
}
#endif

}  // namespace
}  // namespace kaldo
