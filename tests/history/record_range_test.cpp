// Figures of any stretch of the record from day summaries and the rows at its
// ends, against the statistics computed from all of its rows.
#include "history/record_range.h"

#include <gtest/gtest.h>

#include <cmath>

#include "history_days.h"
#include "storage/day_reader.h"

namespace kaldo::testing {
namespace {

using std::chrono::days;
using std::chrono::hours;
using std::chrono::minutes;
using std::chrono::seconds;

class RecordRangeTest : public HistoryDays {
 protected:
  // Three days at 120 s from 1 March with an hour's outage, a missing probe,
  // invalid readings and alarm runs, one of them over midnight; 4 March has
  // no file.
  void write_days() {
    std::vector<Row> rows =
        rows_every(make_local(2026, 3, 1), make_local(2026, 3, 4), seconds(120), 4.0);
    for (std::size_t i = 0; i < rows.size(); ++i) {
      Row& r = rows[i];
      r.values[1] = 3.0 + static_cast<double>((i * 31) % 17) / 8;
      r.status[1] = *r.values[1] > 4.8 ? ProbeStatus::alarm_high : ProbeStatus::ok;
      if (i % 13 == 0) {
        r.values[4].reset();
        r.status[4] = ProbeStatus::read_error;
      }
      r.values[6].reset();
      r.status[6] = ProbeStatus::missing;
      const LocalTime t = r.time;
      if (t >= make_local(2026, 3, 1, 22) && t < make_local(2026, 3, 2, 2))
        r.status[0] = ProbeStatus::alarm_low;  // over midnight: one excursion
    }
    std::erase_if(rows, [](const Row& r) {
      return r.time >= make_local(2026, 3, 2, 14) && r.time < make_local(2026, 3, 2, 15);
    });
    write(rows);
  }
  // The statistics of every row inside [from, to), as the files hold them.
  RangeStatistics direct(LocalTime from, LocalTime to) const {
    std::vector<Sample> samples;
    for (auto d = std::chrono::floor<days>(from); LocalTime{d} < to; d += days{1}) {
      for (const Sample& s : load_day_samples(data_file(LocalDate{d}))) {
        if (s.timestamp >= from && s.timestamp < to) samples.push_back(s);
      }
    }
    return compute_statistics(samples, from, to);
  }
  RecordRange read(LocalTime from, LocalTime to) const {
    return read_record_range(cache_, dir_.path(), "KALDO8", from, to);
  }

  TempDir settings_{"kaldo_settings_"};
  SummaryCache cache_{settings_.path() / "history_cache"};
};

void expect_equal(const RangeStatistics& got, const RangeStatistics& want) {
  EXPECT_EQ(got.period_seconds, want.period_seconds);
  EXPECT_EQ(got.covered_seconds, want.covered_seconds);
  EXPECT_EQ(got.rows, want.rows);
  for (std::size_t p = 0; p < static_cast<std::size_t>(MAX_PROBES); ++p) {
    SCOPED_TRACE(p);
    EXPECT_EQ(got.probes[p].readings, want.probes[p].readings);
    EXPECT_EQ(got.probes[p].min, want.probes[p].min);
    EXPECT_EQ(got.probes[p].max, want.probes[p].max);
    ASSERT_EQ(got.probes[p].mean.has_value(), want.probes[p].mean.has_value());
    if (got.probes[p].mean) {
      EXPECT_NEAR(*got.probes[p].mean, *want.probes[p].mean, 1e-12);
    }
    EXPECT_EQ(got.probes[p].seconds, want.probes[p].seconds);
  }
}

TEST_F(RecordRangeTest, FiguresOfAnyStretchEqualThoseOfAllItsRows) {
  write_days();
  const struct {
    const char* what;
    LocalTime from, to;
  } cases[] = {
      {"whole days", make_local(2026, 3, 1), make_local(2026, 3, 4)},
      {"one day", make_local(2026, 3, 2), make_local(2026, 3, 3)},
      // On rows: a row before a ragged end holds into the range (day_summary_test).
      {"ragged at both ends", make_local(2026, 3, 1, 13, 16), make_local(2026, 3, 3, 6, 2)},
      {"inside one day", make_local(2026, 3, 2, 13, 30), make_local(2026, 3, 2, 16)},
      {"three minutes", make_local(2026, 3, 3, 12), make_local(2026, 3, 3, 12, 3)},
      {"past the last file", make_local(2026, 3, 3, 20), make_local(2026, 3, 6)},
  };
  for (int pass = 0; pass < 2; ++pass) {  // summaries made, then found kept
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (pass ? ", kept" : ", made"));
      const RecordRange range = read(c.from, c.to);
      expect_equal(to_range_statistics(range.figures), direct(c.from, c.to));
    }
  }
}

TEST_F(RecordRangeTest, AnAlarmOverMidnightIsOneExcursion) {
  write_days();
  const RecordRange all = read(make_local(2026, 3, 1), make_local(2026, 3, 4));
  EXPECT_EQ(all.figures.probes[0].excursions, 1);
  EXPECT_EQ(all.figures.probes[0].seconds[2], 4 * 3600);  // alarm_low column
  EXPECT_EQ(all.figures.days_with_rows, 3);
  // The midnight between two parts read apart does not join them.
  const RecordRange first = read(make_local(2026, 3, 1), make_local(2026, 3, 2));
  const RecordRange second = read(make_local(2026, 3, 2), make_local(2026, 3, 3));
  EXPECT_EQ(first.figures.probes[0].excursions + second.figures.probes[0].excursions, 2);
}

TEST_F(RecordRangeTest, TheMeanKineticTemperatureComesFromTheTimeEachReadingHolds) {
  // 1 March at 2 °C, 2 March at 12 °C, rows every two minutes.
  std::vector<Row> rows = rows_every(make_local(2026, 3, 1), make_local(2026, 3, 3), seconds(120));
  for (Row& r : rows) r.values[0] = r.time < make_local(2026, 3, 2) ? 2.0 : 12.0;
  write(rows);
  const RecordRange range = read(make_local(2026, 3, 1), make_local(2026, 3, 3));
  const double expected =
      -10000.0 / std::log((std::exp(-10000.0 / 275.15) + std::exp(-10000.0 / 285.15)) / 2) - 273.15;
  ASSERT_TRUE(range.figures.probes[0].mkt);
  EXPECT_NEAR(*range.figures.probes[0].mkt, expected, 1e-9);
  EXPECT_NEAR(*range.figures.probes[1].mkt, 5.0, 1e-9);
}

// A year of which some days are damaged, foreign or missing: every day is
// counted as far as it reads, and each is noted.
TEST_F(RecordRangeTest, DamagedForeignAndMissingDaysAreReadAsFarAsTheyGo) {
  using File = HistoryNote::File;
  using Kind = HistoryNote::Kind;
  const LocalTime first = make_local(2026, 1, 1);
  for (int d = 0; d < 365; d += 1) {
    if (d % 50 == 7) continue;  // a day without a file
    const LocalTime day = first + days{d};
    write({flat_row(day + hours{8}, 3.0), flat_row(day + hours{8} + seconds(5), 3.0)});
  }
  const auto day_file = [&](int d) { return data_file(local_date(first + days{d})); };
  // A day torn by a crash, one not UTF-8 at all, another program's columns.
  write_bytes(day_file(100), read_bytes(day_file(100)) + "2026-04-11;08:00:10;KALDO8;/de");
  write_bytes(day_file(200), "\xff\xfe\x00\x01 not a day file\n");
  write_bytes(day_file(300), "Czas;Data;S1_C;S1_Status\n08:00:00;2026-10-28;4,5;OK\n");

  const RecordRange year = read(first, first + days{365});
  std::vector<HistoryNote> expected;
  for (int d = 0; d < 365; ++d) {
    const LocalDate day = local_date(first + days{d});
    if (d % 50 == 7) expected.push_back({day, File::data, Kind::no_file, 0});
    if (d == 100) expected.push_back({day, File::data, Kind::rows_skipped, 1});
    if (d == 200) expected.push_back({day, File::data, Kind::unreadable, 0});
    if (d == 300) expected.push_back({day, File::data, Kind::other_version, 0});
  }
  EXPECT_EQ(year.notes, expected);
  // 357 files, of which one gives nothing and one a single row.
  EXPECT_EQ(year.days.size(), 357u);
  EXPECT_EQ(year.figures.days_with_rows, 356);
  EXPECT_EQ(year.figures.rows, 355 * 2 + 1);
  // The other program's row says nothing of presence or validity: not counted.
  EXPECT_EQ(year.figures.probes[0].readings, 355 * 2);
  EXPECT_EQ(year.figures.probes[0].min, 3.0);
  EXPECT_EQ(year.figures.probes[0].max, 3.0);
}

}  // namespace
}  // namespace kaldo::testing
