// Day summaries against a direct count over the same rows: the aggregates,
// the mean kinetic temperature, excursions and the chart's buckets.
#include "history/day_summary.h"

#include <gtest/gtest.h>

#include <cmath>

#include "history/summary_cache.h"
#include "history_days.h"
#include "model/point_kind.h"

namespace kaldo::testing {
namespace {

using std::chrono::seconds;

// DAY and MIDNIGHT name the same day, once as a date and once as a local time, and must change
// together. The tests build rows from MIDNIGHT but summarize DAY, so moving only one would leave
// the rows outside the summarized day.
const LocalDate DAY = date(2026, 1, 15);
const LocalTime MIDNIGHT = make_local(2026, 1, 15);

// Order and length are kept, so row i becomes sample i and tests can index both alike.
// sample_of_row takes presence from the status and validity from whether there is a value.
std::vector<Sample> samples_of(const std::vector<Row>& rows) {
  std::vector<Sample> out;
  for (const Row& r : rows) out.push_back(sample_of_row(r));
  return out;
}

// What the history's statistics say of the same rows over the same day.
void expect_same_as_statistics(const DaySummary& summary, std::span<const Sample> rows) {
  const RangeStatistics direct =
      compute_statistics(rows, MIDNIGHT, MIDNIGHT + std::chrono::days{1});
  EXPECT_EQ(summary.covered_seconds, direct.covered_seconds);
  EXPECT_EQ(summary.rows, direct.rows);
  EXPECT_EQ(summary.period_seconds(), direct.period_seconds);
  EXPECT_EQ(summary.rows_back, direct.rows_back);
  for (std::size_t p = 0; p < static_cast<std::size_t>(MAX_PROBES); ++p) {
    SCOPED_TRACE(p);
    const ProbeDayAggregate& a = summary.probes[p];
    const ProbeStatistics& s = direct.probes[p];
    EXPECT_EQ(a.readings, s.readings);
    EXPECT_EQ(a.min, s.min);
    EXPECT_EQ(a.max, s.max);
    // The summary keeps a sum and a count instead of a mean, so the mean is formed here, and only
    // where there are readings, since 0/0 would compare as NaN.
    if (s.mean) {
      EXPECT_DOUBLE_EQ(a.sum / static_cast<double>(a.readings), *s.mean);
    }
    EXPECT_EQ(a.seconds, s.seconds);
  }
}

// Each case: rows of one day and what its summary must hold beyond what the
// statistics say of the same rows.
TEST(DaySummary, HoldsWhatTheStatisticsCountOverTheSameRows) {
  const struct {
    const char* what;
    std::vector<Row> rows;
  } cases[] = {
      {"a whole day at 5 s", rows_every(MIDNIGHT, MIDNIGHT + std::chrono::days{1}, seconds(5))},
      {"no rows", {}},
      {"an outage of an hour",
       [] {
         auto rows = rows_every(MIDNIGHT, MIDNIGHT + std::chrono::hours{2}, seconds(5));
         auto later = rows_every(MIDNIGHT + std::chrono::hours{3}, MIDNIGHT + std::chrono::hours{4},
                                 seconds(5), 7.0, ProbeStatus::alarm_high);
         // Nothing is logged from 02:00 to 03:00. The rows after it are in alarm_high, so the
         // seconds per status are spread over two columns.
         rows.insert(rows.end(), later.begin(), later.end());
         return rows;
       }()},
      {"invalid readings and a missing probe",
       [] {
         auto rows = rows_every(MIDNIGHT, MIDNIGHT + std::chrono::hours{1}, seconds(5));
         // Of 720 rows, numbers 0, 7, ... 714 lose this reading, which leaves 617. The probe still
         // counts as present, because only the status missing clears presence.
         for (std::size_t i = 0; i < rows.size(); i += 7) {
           rows[i].values[2].reset();
           rows[i].status[2] = ProbeStatus::read_error;
         }
         for (Row& r : rows) {
           r.values[6].reset();
           r.status[6] = ProbeStatus::missing;
         }
         return rows;
       }()},
      {"a clock set back half an hour",
       [] {
         auto rows = rows_every(MIDNIGHT + std::chrono::hours{10},
                                MIDNIGHT + std::chrono::hours{11}, seconds(5));
         // 630 minutes is 10:30, so the timestamps jump back from 10:59:55 to 10:30:00. The rows
         // stay in logged order, as sorting them would remove the backward step that rows_back
         // counts.
         auto again = rows_every(MIDNIGHT + std::chrono::minutes{630},
                                 MIDNIGHT + std::chrono::hours{12}, seconds(5), 9.0);
         rows.insert(rows.end(), again.begin(), again.end());
         return rows;
       }()},
      {"readings up and down",
       [] {
         auto rows = rows_every(MIDNIGHT, MIDNIGHT + std::chrono::hours{1}, seconds(10));
         // 37 and 23 share no factor, so each run of 23 rows takes every step from 0 to 22 once,
         // in mixed order: -5.0, -1.5, -3.75 and so on, between -5.0 and 0.5. Quarters are exact
         // in binary, so extremes can be compared for equality.
         for (std::size_t i = 0; i < rows.size(); ++i)
           rows[i].values[1] = -5.0 + static_cast<double>((i * 37) % 23) / 4;
         return rows;
       }()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<Sample> rows = samples_of(c.rows);
    const DaySummary summary = summarize_day(DAY, rows);
    expect_same_as_statistics(summary, rows);
    // The whole-day case reaches this bound: 17280 rows of 5 s make 86400 s.
    EXPECT_LE(summary.covered_seconds, summary.period_seconds());
  }
}

TEST(DaySummary, ExtremesKeepTheTimeTheyWereFirstRead) {
  std::vector<Row> rows = rows_every(MIDNIGHT, MIDNIGHT + std::chrono::minutes{10}, seconds(5));
  // The same minimum is read at 00:00:50 and again at 00:01:40. Only a strictly lower reading may
  // move min_time, so it stays at row 10.
  rows[10].values[0] = -3.0;
  rows[20].values[0] = -3.0;
  rows[30].values[0] = 12.5;
  rows[40].values[0] = 99.0;  // not counted: invalid
  rows[40].status[0] = ProbeStatus::read_error;
  // sample_of_row would mark 99.0 as valid because it has a value, whatever the status. The flags
  // are therefore set by hand, present but not valid, and the sample replaces the converted one
  // below.
  Sample invalid = sample_of_row(rows[40]);
  invalid.readings.set(0, 99.0, true, false);
  std::vector<Sample> samples = samples_of(rows);
  samples[40] = invalid;
  const DaySummary s = summarize_day(DAY, samples);
  EXPECT_EQ(s.probes[0].min, -3.0);
  EXPECT_EQ(s.probes[0].min_time, rows[10].time);
  EXPECT_EQ(s.probes[0].max, 12.5);
  EXPECT_EQ(s.probes[0].max_time, rows[30].time);
  EXPECT_EQ(s.probes[0].readings, static_cast<std::int64_t>(rows.size()) - 1);
}

// A reading of a probe that is not there is neither drawn nor counted, even
// with a value that claims to be valid.
TEST(DaySummary, AReadingCountsOnlyWhenItsProbeIsPresentAndValid) {
  const struct {
    const char* what;
    bool present, valid;
    std::optional<double> value;
    bool counts;
  } cases[] = {
      {"present and valid", true, true, 4.0, true},
      {"not present", false, true, 4.0, false},
      {"not valid", true, false, 4.0, false},
      {"no value", true, true, std::nullopt, false},
      {"not finite", true, true, std::nan(""), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // At 00:01:00 the reading falls in the second minute, which is why the drawn point is looked
    // up in buckets[1].
    Sample s = sample_of_row(flat_row(MIDNIGHT + seconds(60), 4.0));
    s.readings.set(0, c.value, c.present, c.valid);
    EXPECT_EQ(reading_counts(s, 0), c.counts);
    const DaySummary summary = summarize_day(DAY, std::span<const Sample>(&s, 1));
    EXPECT_EQ(summary.probes[0].readings, c.counts ? 1 : 0);
    // The mask keeps other flags out of the comparison. Expecting 1 relies on HAS_POINT being the
    // lowest bit.
    EXPECT_EQ(summary.buckets[1][0].flags & ProbeBucket::HAS_POINT, c.counts ? 1 : 0);
  }
}

// The mean kinetic temperature of a day held half at one temperature and half
// at another, from the closed form.
TEST(DaySummary, MktSumsGiveTheMeanKineticTemperature) {
  std::vector<Row> rows = rows_every(MIDNIGHT, MIDNIGHT + std::chrono::days{1}, seconds(60), 2.0);
  // 720 of the 1440 rows, those from noon on, hold 8 °C for a minute each, so both temperatures
  // weigh 43200 s.
  for (std::size_t i = rows.size() / 2; i < rows.size(); ++i) rows[i].values[0] = 8.0;
  const DaySummary s = summarize_day(DAY, samples_of(rows));
  // The full day is reached only if the last row, 23:59, holds until midnight.
  EXPECT_EQ(s.probes[0].mkt_seconds, 86400);
  // The formula needs kelvin. With equal weights it averages exp(-10000/T) and converts back,
  // giving about 5.54 °C, above the plain mean of 5 because warmth weighs more.
  const double k1 = 275.15, k2 = 281.15;
  const double expected =
      -10000.0 / std::log((std::exp(-10000.0 / k1) + std::exp(-10000.0 / k2)) / 2) - 273.15;
  EXPECT_NEAR(-10000.0 / std::log(s.probes[0].mkt_sum / s.probes[0].mkt_seconds) - 273.15, expected,
              1e-9);
  // Probe 1 stays at 2 °C all day, and a constant temperature is its own kinetic mean.
  EXPECT_NEAR(-10000.0 / std::log(s.probes[1].mkt_sum / s.probes[1].mkt_seconds) - 273.15, 2.0,
              1e-9);
}

TEST(DaySummary, AnExcursionIsARunOfRowsInOneAlarmStatus) {
  using S = ProbeStatus;
  const struct {
    const char* what;
    std::vector<S> statuses;
    int excursions;
  } cases[] = {
      {"none", {S::ok, S::ok, S::ok}, 0},
      {"one run", {S::ok, S::alarm_high, S::alarm_high, S::ok}, 1},
      {"two runs", {S::alarm_low, S::ok, S::alarm_low}, 2},
      {"high straight into low", {S::alarm_high, S::alarm_low, S::alarm_low}, 2},
      {"a missing probe is none", {S::missing, S::read_error, S::missing}, 0},
      {"from the first row", {S::alarm_high, S::alarm_high}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<Sample> samples;
    for (std::size_t i = 0; i < c.statuses.size(); ++i) {
      Row r = flat_row(MIDNIGHT + seconds(5 * static_cast<int>(i)), 4.0);
      // Only the status varies while the value stays at 4.0, so the count must come from the
      // status and not from the temperature.
      r.status[3] = c.statuses[i];
      samples.push_back(sample_of_row(r));
    }
    const DaySummary s = summarize_day(DAY, samples);
    EXPECT_EQ(s.probes[3].excursions, c.excursions);
    // The end statuses show whether an alarm run touches either end of the rows, which the count
    // alone cannot tell.
    EXPECT_EQ(s.probes[3].first_status, c.statuses.front());
    EXPECT_EQ(s.probes[3].last_status, c.statuses.back());
  }
}

TEST(DaySummary, BucketsHoldTheLowestHighestFirstAndLastReadingOfEachMinute) {
  std::vector<Row> rows;
  const double values[] = {3.0, 1.0, 4.0, 1.5, 5.0, 9.0, 2.0};
  for (int i = 0; i < 7; ++i) rows.push_back(flat_row(MIDNIGHT + seconds(50 + 5 * i), values[i]));
  // Row 3 is at 00:01:05, so the break lands in buckets[1], where the probe's other four rows
  // still give a point.
  rows[3].values[5].reset();  // a break in the first minute
  rows[3].status[5] = ProbeStatus::read_error;
  const DaySummary s = summarize_day(DAY, samples_of(rows));
  ASSERT_EQ(s.buckets.size(), 1440u);
  // 00:00:50 to 00:00:55 in the first minute, 00:01:00 to 00:01:20 in the second.
  const ProbeBucket& first = s.buckets[0][0];
  EXPECT_EQ(first.flags, ProbeBucket::HAS_POINT);
  EXPECT_EQ((std::array{first.min, first.max, first.first, first.last}),
            (std::array{1.0f, 3.0f, 3.0f, 1.0f}));
  // Seconds count from the start of the bucket's own minute, so 00:01:20 is stored as 20 in the
  // next bucket.
  EXPECT_EQ(first.first_second, 50);
  EXPECT_EQ(first.last_second, 55);
  const ProbeBucket& second = s.buckets[1][0];
  EXPECT_EQ((std::array{second.min, second.max, second.first, second.last}),
            (std::array{1.5f, 9.0f, 4.0f, 2.0f}));
  EXPECT_EQ(second.first_second, 0);
  EXPECT_EQ(second.last_second, 20);
  EXPECT_EQ(s.buckets[1][5].flags, ProbeBucket::HAS_POINT | ProbeBucket::HAS_BREAK);
  EXPECT_EQ(s.buckets[2][0].flags, 0);
}

#ifndef _WIN32  // zone names in TZ are a POSIX C library feature
TEST(DaySummary, ADayOfAClockChangeHasTheBucketsOfItsRealLength) {
  // The zone must be set before any local time is converted, and must last until the summary is
  // made.
  const ScopedTimeZone warsaw("Europe/Warsaw");
  const LocalDate autumn = date(2026, 10, 25);
  // The hour from 02:00 to 03:00 passes twice, so there are 300 rows instead of 288, and 300 times
  // 300 s is 25 hours.
  const auto rows = rows_every(make_local(2026, 10, 25), make_local(2026, 10, 26), seconds(300));
  const std::vector<Sample> samples = samples_of(rows);
  const DaySummary s = summarize_day(autumn, samples);
  EXPECT_EQ(s.buckets.size(), 25u * 60);
  EXPECT_EQ(s.covered_seconds, 25 * 3600);
  // The last row, 23:55, lies in the last bucket but four (an hour's
  // buckets more than its local time says).
  EXPECT_TRUE(s.buckets[25 * 60 - 5][0].flags & ProbeBucket::HAS_POINT);
}
#endif

// A part of a day counts what its rows hold inside it: the parts of a day
// add up to the whole day.
TEST(DaySummary, PartsOfADayAddUpToTheDay) {
  auto rows = rows_every(MIDNIGHT, MIDNIGHT + std::chrono::days{1}, seconds(5));
  // These rows hold alarm_high for 500 s, from second 20000 to 20500 of the day. The statuses are
  // set before the erase, while row i still lies at i times 5 s.
  for (std::size_t i = 4000; i < 4100; ++i) rows[i].status[1] = ProbeStatus::alarm_high;
  rows.erase(rows.begin() + 9000, rows.begin() + 9500);  // an outage
  const std::vector<Sample> samples = samples_of(rows);
  const DaySummary whole = summarize_day(DAY, samples);
  const double start = to_epoch_seconds(MIDNIGHT);
  // The first cut falls 1.5 s into the first alarm row, and the second falls 2 s into the outage,
  // which starts at second 45000.
  const double cuts[] = {start, start + 20001.5, start + 45002, start + 86400};
  double covered = 0;
  std::int64_t readings = 0;
  double high = 0;
  for (int i = 0; i < 3; ++i) {
    // Each part gets all the samples, so a row logged before a cut can still hold into the part
    // after it.
    const DaySummary part = summarize_part(DAY, samples, cuts[i], cuts[i + 1]);
    EXPECT_TRUE(part.buckets.empty());
    covered += part.covered_seconds;
    // A reading belongs to one part only, even when the time it holds is split by a cut.
    readings += part.probes[1].readings;
    high += part.probes[1].seconds[1];
  }
  EXPECT_DOUBLE_EQ(covered, whole.covered_seconds);
  EXPECT_EQ(readings, whole.probes[1].readings);
  // The alarm time divides into 1.5 s and 498.5 s, both exact in binary, so the sum can be
  // compared for equality.
  EXPECT_EQ(high, whole.probes[1].seconds[1]);
}

}  // namespace
}  // namespace kaldo::testing
