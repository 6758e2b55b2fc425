// The report's figures per probe: extremes with their times, mean, mean
// kinetic temperature, time in range, above and below, excursions, time
// without data.
#include "history/period_figures.h"

#include <gtest/gtest.h>

#include "samples.h"
#include "test_env.h"

namespace kaldo::testing {
namespace {

using std::chrono::seconds;

// Against values worked out by hand from USP <1079>'s formula (ΔH/R = 10000 K).
TEST(MeanKineticTemperature, AgainstHandComputedValues) {
  const struct {
    const char* what;
    std::vector<double> celsius;
    std::vector<double> weights;
    std::optional<double> mkt;
  } cases[] = {
      {"constant: the temperature itself", {5, 5, 5}, {5, 10, 300}, 5.0},
      {"constant below freezing", {-20}, {60}, -20.0},
      {"equal time at 2 and 8 °C", {2, 8}, {3600, 3600}, 5.536424508866332},
      {"three quarters at 2, one at 8", {2, 8}, {3, 1}, 3.9591495097652114},
      {"20, 25 and 30 °C alike", {20, 25, 30}, {1, 1, 1}, 25.858208428104035},
      {"a reading that holds nothing weighs nothing", {2, 8, 40}, {1, 1, 0}, 5.536424508866332},
      {"no time at all", {4}, {0}, std::nullopt},
      {"no readings", {}, {}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::optional<double> mkt = mean_kinetic_temperature(c.celsius, c.weights);
    ASSERT_EQ(mkt.has_value(), c.mkt.has_value());
    if (mkt) {
      EXPECT_NEAR(*mkt, *c.mkt, 1e-9);
    }
  }
}

constexpr double OUT = 9.0;   // above the high threshold of 8
constexpr double LOW = 1.0;   // below the low threshold of 2
constexpr double NONE = -99;  // the probe has no valid reading in this row

// A minute of rows every 5 s from 10:00 (a value per row, or a missing row
// where the offset is left out), S1 judged against 2 and 8 °C.
struct Minute {
  const char* what;
  std::vector<std::pair<int, double>> rows;  // seconds after 10:00, S1's value
  double in_range, above, below, no_data;
  int excursions;
  double longest = 0;  // seconds
  int longest_start = 0, longest_end = 0;
};

TEST(PeriodFigures, ExcursionsAndTimeOutOfRange) {
  std::vector<std::pair<int, double>> in_range;
  for (int s = 0; s < 60; s += 5) in_range.push_back({s, 5.0});
  const auto with = [&](std::vector<std::pair<int, double>> changes) {
    auto rows = in_range;
    for (const auto& [at, value] : changes) rows[static_cast<std::size_t>(at / 5)].second = value;
    return rows;
  };
  const auto without = [](std::vector<std::pair<int, double>> rows, int from, int to) {
    std::erase_if(rows, [&](const auto& r) { return r.first >= from && r.first < to; });
    return rows;
  };
  const Minute cases[] = {
      {"all in range", in_range, 60, 0, 0, 0, 0},
      {"already out at the start", with({{0, OUT}, {5, OUT}}), 50, 10, 0, 0, 1, 10, 0, 10},
      {"still out at the end: up to the period's end", with({{50, OUT}, {55, OUT}}), 50, 10, 0, 0,
       1, 10, 50, 60},
      {"exactly at the thresholds counts as out", with({{10, 8.0}, {30, 2.0}}), 50, 5, 5, 0, 2, 5,
       10, 15},
      {"two excursions: the first of the longest",
       with({{10, OUT}, {15, OUT}, {40, LOW}, {45, LOW}}), 40, 10, 10, 0, 2, 10, 10, 20},
      {"above straight to below is two", with({{20, OUT}, {25, LOW}, {30, LOW}}), 45, 5, 10, 0, 2,
       10, 25, 35},
      {"an invalid reading inside does not end it", with({{10, OUT}, {15, NONE}, {20, OUT}}), 45,
       10, 0, 5, 1, 10, 10, 25},
      {"an outage inside does not end it and is not counted",
       without(with({{0, OUT}, {5, OUT}, {10, OUT}, {40, OUT}, {45, OUT}}), 15, 40), 10, 25, 0, 25,
       1, 25, 0, 50},
      {"an outage in range splits nothing", without(in_range, 15, 40), 35, 0, 0, 25, 0},
  };
  const LocalTime ten = make_local(2026, 1, 15, 10);
  std::vector<AlarmSetting> thresholds(8);
  thresholds[0] = AlarmSetting{true, 2.0, true, 8.0};
  for (const Minute& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<Sample> samples;
    for (const auto& [at, value] : c.rows) {
      Sample s = flat_sample(ten + seconds(at), value);
      if (value == NONE)
        s = sample_of(ten + seconds(at), "KALDO8", "COM3", {99.0, 5.0}, {true, true},
                      {false, true});
      samples.push_back(s);
    }
    const PeriodFigures f = compute_period_figures(samples, ten, ten + seconds(60), thresholds);
    const ProbeFigures& s1 = f.probes[0];
    EXPECT_EQ(s1.in_range_seconds, c.in_range);
    EXPECT_EQ(s1.above_seconds, c.above);
    EXPECT_EQ(s1.below_seconds, c.below);
    EXPECT_EQ(s1.no_data_seconds, c.no_data);
    EXPECT_EQ(s1.excursions, c.excursions);
    ASSERT_EQ(s1.longest.has_value(), c.excursions > 0);
    if (s1.longest) {
      EXPECT_EQ(s1.longest->seconds, c.longest);
      EXPECT_EQ(s1.longest->start, ten + seconds(c.longest_start));
      EXPECT_EQ(s1.longest->end, ten + seconds(c.longest_end));
    }
    // Without thresholds every reading is in range.
    EXPECT_EQ(f.probes[1].in_range_seconds + f.probes[1].no_data_seconds, 60);
    EXPECT_EQ(f.probes[1].excursions, 0);
  }
}

TEST(PeriodFigures, ExtremesWithTheirTimesMeanAndWhatCounts) {
  const LocalTime ten = make_local(2026, 1, 15, 10);
  const std::vector<Sample> samples{
      // S1: 4, then 3 twice (the first is the minimum's time), 7, then 7 again.
      // S2: not present although its flags say valid: never counts.
      // S3: a valid reading of 50 that is not present, then nothing.
      sample_of(ten, "KALDO8", "COM3", {4.0, 6.0, 50.0}, {true, false, false}, {true, true, true}),
      sample_of(ten + seconds(5), "KALDO8", "COM3", {3.0, 6.0}, {true, false}, {true, true}),
      sample_of(ten + seconds(10), "KALDO8", "COM3", {3.0}, {true}, {true}),
      sample_of(ten + seconds(15), "KALDO8", "COM3", {7.0}, {true}, {true}),
      sample_of(ten + seconds(20), "KALDO8", "COM3", {7.0, std::nullopt}, {true, true},
                {true, true}),
  };
  const PeriodFigures f = compute_period_figures(samples, ten, ten + seconds(25), {});
  const ProbeFigures& s1 = f.probes[0];
  ASSERT_TRUE(s1.min && s1.max && s1.mean && s1.mkt);
  EXPECT_EQ(*s1.min, (Extreme{3.0, ten + seconds(5)}));
  EXPECT_EQ(*s1.max, (Extreme{7.0, ten + seconds(15)}));
  EXPECT_DOUBLE_EQ(*s1.mean, 24.0 / 5);
  EXPECT_EQ(s1.readings, 5);
  EXPECT_EQ(s1.no_data_seconds, 0);
  for (const std::size_t p : {1u, 2u, 7u}) {
    SCOPED_TRACE(p);
    const ProbeFigures& other = f.probes[p];
    EXPECT_FALSE(other.min || other.max || other.mean || other.mkt);
    EXPECT_EQ(other.readings, 0);
    EXPECT_EQ(other.no_data_seconds, 25);
    EXPECT_EQ(other.in_range_seconds, 0);
  }
  EXPECT_EQ(f.intervals, std::vector<int>{5});
  EXPECT_EQ(f.rows, 5);
}

// MKT weighs by time: an outage does not weigh, a slower interval weighs more.
TEST(PeriodFigures, MeanKineticTemperatureIsWeightedByTimeAndExcludesGaps) {
  const LocalTime ten = make_local(2026, 1, 15, 10);
  std::vector<Sample> samples;
  // An hour at 2 °C every 5 s, then an hour at 8 °C every 60 s broken by an
  // outage of an hour.
  for (int s = 0; s < 3600; s += 5) samples.push_back(flat_sample(ten + seconds(s), 2.0));
  for (int s = 3600; s < 5400; s += 60) samples.push_back(flat_sample(ten + seconds(s), 8.0));
  for (int s = 9000; s < 10800; s += 60) samples.push_back(flat_sample(ten + seconds(s), 8.0));
  const PeriodFigures f = compute_period_figures(samples, ten, ten + seconds(10800), {});
  ASSERT_TRUE(f.probes[3].mkt);
  EXPECT_NEAR(*f.probes[3].mkt, 5.536424508866332, 1e-9);
  EXPECT_EQ(f.probes[3].no_data_seconds, 3600);
  // The mean is of the readings, not of the time: 720 at 2 °C, 60 at 8 °C.
  EXPECT_NEAR(*f.probes[3].mean, (720 * 2.0 + 60 * 8.0) / 780, 1e-12);
  EXPECT_EQ(f.intervals, (std::vector<int>{5, 60}));
}

// Gaps are the stretches no row covers that are longer than the usual step.
TEST(PeriodFigures, GapsInTheMinute) {
  const struct {
    const char* what;
    int first, last;                 // rows every 5 s from first to last, seconds after 10:00
    int skip_from = 0, skip_to = 0;  // rows left out
    std::vector<std::pair<int, int>> gaps;
  } cases[] = {
      {"every row there", 0, 55, 0, 0, {}},
      {"started late", 20, 55, 0, 0, {{0, 20}}},
      {"a first row 3 s in is no gap", 3, 58, 0, 0, {}},
      {"an outage", 0, 55, 15, 40, {{15, 40}}},
      {"stopped early", 0, 25, 0, 0, {{30, 60}}},
  };
  const LocalTime ten = make_local(2026, 1, 15, 10);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<Sample> samples;
    for (int s = c.first; s <= c.last; s += 5) {
      if (s >= c.skip_from && s < c.skip_to) continue;
      samples.push_back(flat_sample(ten + seconds(s), 5.0));
    }
    const PeriodFigures f = compute_period_figures(samples, ten, ten + seconds(60), {});
    std::vector<DataGap> expected;
    for (const auto& [from, to] : c.gaps)
      expected.push_back({ten + seconds(from), ten + seconds(to), double(to - from)});
    EXPECT_EQ(f.gaps, expected);
  }
}

TEST(PeriodFigures, APeriodWithoutRowsHasOnlyTimeWithoutData) {
  const PeriodFigures f = compute_period_figures(
      {}, make_local(2026, 1, 15), make_local(2026, 1, 16), std::vector<AlarmSetting>(8));
  EXPECT_EQ(f.period_seconds, 86400);
  EXPECT_TRUE(f.intervals.empty());
  EXPECT_EQ(f.gaps,
            (std::vector<DataGap>{{make_local(2026, 1, 15), make_local(2026, 1, 16), 86400}}));
  for (const ProbeFigures& p : f.probes) {
    EXPECT_FALSE(p.min || p.mkt || p.longest);
    EXPECT_EQ(p.no_data_seconds, 86400);
    EXPECT_EQ(p.excursions, 0);
  }
}

#ifndef _WIN32  // zone names such as "Europe/Warsaw" in TZ are a POSIX C library feature
// The autumn day of 25 hours, rows every 5 min; S1 above its threshold in the
// second pass through 02:00-03:00: that hour counts once, in real time.
TEST(PeriodFigures, AClockChangeIsCountedInRealTime) {
  const ScopedTimeZone warsaw("Europe/Warsaw");
  const LocalTime day = make_local(2026, 10, 25);
  const double from = to_epoch_seconds(day);
  const double to = to_epoch_seconds(make_local(2026, 10, 26));
  ASSERT_EQ(to - from, 25 * 3600);
  std::vector<Sample> samples;
  bool second_pass = false;
  for (double t = from; t < to; t += 300) {
    const LocalTime local = local_from_epoch(t);
    second_pass |= !samples.empty() && local < samples.back().timestamp;
    const bool repeated =
        local >= make_local(2026, 10, 25, 2) && local < make_local(2026, 10, 25, 3);
    samples.push_back(flat_sample(local, repeated && second_pass ? 9.0 : 5.0));
  }
  std::vector<AlarmSetting> thresholds(8, AlarmSetting{false, 0.0, true, 8.0});
  const PeriodFigures f =
      compute_period_figures(samples, day, make_local(2026, 10, 26), thresholds);
  EXPECT_EQ(f.period_seconds, 25 * 3600);
  EXPECT_EQ(f.probes[0].above_seconds, 3600);
  EXPECT_EQ(f.probes[0].in_range_seconds, 24 * 3600);
  EXPECT_EQ(f.probes[0].no_data_seconds, 0);
  EXPECT_EQ(f.probes[0].excursions, 1);
  EXPECT_EQ(f.intervals, std::vector<int>{300});
}
#endif

}  // namespace
}  // namespace kaldo::testing
