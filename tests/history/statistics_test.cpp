// Statistics of a range: extremes and mean of valid readings, time in each
// status, and their CSV file.
#include "history/statistics.h"

#include <gtest/gtest.h>

#include "history/history_range.h"
#include "history_days.h"

namespace kaldo::testing {
namespace {

using std::chrono::seconds;

class StatisticsTest : public HistoryDays {
 protected:
  // The statistics of whole days, read back from the files.
  RangeStatistics of_days(LocalDate first, int days) const {
    const HistoryData data = load_history(dir_.path(), "KALDO8", DayRange::from(first, days));
    return compute_statistics(data.samples, data.range.start(), data.range.end());
  }
  // Rows every 5 s from `from` to `to` (excluded), probe 0 at `value` in `status`,
  // the other probes OK at 4.0 with probe 6 missing throughout.
  static std::vector<Row> run(LocalTime from, LocalTime to, double value, ProbeStatus status) {
    std::vector<Row> rows;
    for (LocalTime t = from; t < to; t += seconds(5)) {
      Row row = flat_row(t, 4.0);
      row.values[0] = value;
      row.status[0] = status;
      row.values[6].reset();
      row.status[6] = ProbeStatus::missing;
      rows.push_back(row);
    }
    return rows;
  }
};

// 10:00 to 10:05 OK, a minute of high alarm on S1, one missed poll (a 10 s
// step), OK until 10:10, an outage until 11:00 and a minute in which S3 has
// no reading and S4 an invalid one.
TEST_F(StatisticsTest, OverADayFileWithAGapAMissedPollAndInvalidReadings) {
  const auto at = [](int h, int m, int s = 0) { return make_local(2026, 1, 15, h, m, s); };
  std::vector<Row> rows = run(at(10, 0), at(10, 5), 4.0, ProbeStatus::ok);
  for (const Row& r : run(at(10, 5), at(10, 6), 9.5, ProbeStatus::alarm_high)) rows.push_back(r);
  for (const Row& r : run(at(10, 6, 5), at(10, 10), 3.0, ProbeStatus::ok)) rows.push_back(r);
  for (Row r : run(at(11, 0), at(11, 1), 5.0, ProbeStatus::ok)) {
    r.values[2].reset();
    r.status[2] = ProbeStatus::read_error;
    r.status[3] = ProbeStatus::read_error;
    rows.push_back(r);
  }
  write(rows);
  // S4's reading of 99 °C in the last minute is written but marked not valid.
  std::string text = read_bytes(data_file(date(2026, 1, 15)));
  for (std::size_t at_row = text.find("\n2026-01-15;11:"); at_row != std::string::npos;
       at_row = text.find("\n2026-01-15;11:", at_row + 1)) {
    const std::string valid = ";4,00;1;1;BŁĄD ODCZYTU";
    text.replace(text.find(valid, at_row), valid.size(), ";99,00;1;0;BŁĄD ODCZYTU");
  }
  write_bytes(data_file(date(2026, 1, 15)), text);

  const RangeStatistics stats = of_days(date(2026, 1, 15), 1);
  EXPECT_EQ(stats.rows, 60 + 12 + 47 + 12);
  // Rows hold 5 s; the missed poll's 10 s counts; before the outage 5 s.
  EXPECT_EQ(stats.covered_seconds, 300 + 65 + 235 + 60);
  EXPECT_EQ(stats.period_seconds, 86400);
  EXPECT_EQ(stats.no_data_seconds(), 86400 - 660);

  const ProbeStatistics& s1 = stats.probes[0];
  EXPECT_EQ(s1.min, 3.0);
  EXPECT_EQ(s1.max, 9.5);
  EXPECT_DOUBLE_EQ(*s1.mean, (60 * 4.0 + 12 * 9.5 + 47 * 3.0 + 12 * 5.0) / 131);
  EXPECT_EQ(s1.readings, 131);
  EXPECT_EQ(s1.seconds_in(ProbeStatus::ok), 595);
  EXPECT_EQ(s1.seconds_in(ProbeStatus::alarm_high), 65);

  const ProbeStatistics& s3 = stats.probes[2];
  EXPECT_EQ(s3.readings, 119);
  EXPECT_EQ(s3.seconds_in(ProbeStatus::read_error), 60);
  EXPECT_EQ(s3.seconds_in(ProbeStatus::ok), 600);
  const ProbeStatistics& s4 = stats.probes[3];
  EXPECT_EQ(s4.readings, 119);
  EXPECT_EQ(s4.max, 4.0);  // not the invalid 99
  const ProbeStatistics& s7 = stats.probes[6];
  EXPECT_FALSE(s7.min || s7.max || s7.mean);
  EXPECT_EQ(s7.readings, 0);
  EXPECT_EQ(s7.seconds_in(ProbeStatus::missing), 660);
  for (const ProbeStatistics& p : stats.probes) {
    double sum = p.other_seconds();
    for (const ProbeStatus s : STATUS_COLUMNS) sum += p.seconds_in(s);
    EXPECT_EQ(sum, stats.covered_seconds);
  }
}

// The time a run of rows holds, for rows at these seconds after 10:00.
// Also the one outage threshold the range's chart draws with: three times the
// longest interval in use, at least 15 s.
TEST(StatisticsRule, EachRowHoldsUntilTheNextUnlessTheInstrumentWasNotRead) {
  const struct {
    const char* what;
    std::vector<int> offsets;
    double covered;
    double chart_gap;
    int period_end = 86400;  // seconds after 10:00
    int rows_back = 0;       // rows that came before time already held
  } cases[] = {
      {"regular 5 s rows; the last holds one step", {0, 5, 10, 15}, 20, 15},
      {"a missed poll (10 s) counts in full", {0, 5, 15, 20, 25}, 30, 15},
      {"16 s after 5 s steps is an outage", {0, 5, 10, 26, 31, 36}, 30, 15},
      {"an hour's outage", {0, 5, 10, 3610, 3615, 3620}, 30, 15},
      {"15 min rows are no outage", {0, 900, 1800, 2700}, 3600, 2700},
      {"the interval changes from 5 s to 60 s",
       {0, 5, 10, 15, 20, 25, 30, 35, 40, 100, 160, 220, 280, 340, 400, 460, 520},
       580,
       180},
      // The rows after it repeat times already held: only time not yet held counts.
      {"a clock set back: the row before holds nothing", {0, 5, 10, -50, -45}, 10, 15, 86400, 2},
      {"set back, then on past the rows before", {0, 5, 10, -50, -45, 15, 20}, 20, 15, 86400, 2},
      // Times that jump most of a day back and forth: at most the period,
      // and the rows that went back are counted for a note.
      {"rows that jump back and forth", {0, 86000, 5, 86005, 10, 86010}, 86400, 258000, 86400, 2},
      {"one row alone holds nothing", {0}, 0, 15},
      {"nothing holds past the period", {0, 5, 10}, 12, 15, 12},
  };
  const LocalTime ten = make_local(2026, 1, 15, 10);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<Sample> samples;
    for (const int s : c.offsets) samples.push_back(sample_of_row(flat_row(ten + seconds(s), 4.0)));
    const RangeStatistics stats =
        compute_statistics(samples, make_local(2026, 1, 15), ten + seconds(c.period_end));
    EXPECT_EQ(stats.covered_seconds, c.covered);
    EXPECT_EQ(stats.probes[0].seconds_in(ProbeStatus::ok), c.covered);
    EXPECT_EQ(stats.chart_gap_seconds(), c.chart_gap);
    EXPECT_LE(stats.covered_seconds, stats.period_seconds);
    EXPECT_EQ(stats.rows_back, c.rows_back);
  }
}

#ifndef _WIN32  // zone names such as "Europe/Warsaw" in TZ are a POSIX C library feature
// Rows every 5 min through the spring change (a 23 h day) and the autumn one
// (25 h, 02:00-03:00 twice): the rows hold the day's real length, and an
// alarm in the repeated hour counts once per pass.
TEST_F(StatisticsTest, ADayThatCrossesAClockChangeCountsRealTime) {
  const ScopedTimeZone warsaw("Europe/Warsaw");
  std::vector<Row> spring =
      rows_every(make_local(2026, 3, 29), make_local(2026, 3, 30), seconds(300));
  for (Row& r : spring) {
    if (r.time >= make_local(2026, 3, 29, 1) && r.time < make_local(2026, 3, 29, 3, 30))
      r.status[0] = ProbeStatus::alarm_high;  // 01:00-02:00 and 03:00-03:30: 1.5 h
  }
  std::vector<Row> autumn =
      rows_every(make_local(2026, 10, 25), make_local(2026, 10, 26), seconds(300));
  bool second_pass = false;
  for (std::size_t i = 0; i < autumn.size(); ++i) {
    Row& r = autumn[i];
    second_pass |= i > 0 && r.time < autumn[i - 1].time;
    const bool repeated =
        r.time >= make_local(2026, 10, 25, 2) && r.time < make_local(2026, 10, 25, 3);
    if (repeated) r.status[1] = ProbeStatus::alarm_high;                // both passes: 2 h
    if (repeated && second_pass) r.status[0] = ProbeStatus::alarm_low;  // the second: 1 h
  }
  ASSERT_EQ(spring.size(), 276u);
  ASSERT_EQ(autumn.size(), 300u);
  write(spring);
  write(autumn);

  const RangeStatistics short_day = of_days(date(2026, 3, 29), 1);
  EXPECT_EQ(short_day.rows, 276);
  EXPECT_EQ(short_day.period_seconds, 23 * 3600);
  EXPECT_EQ(short_day.covered_seconds, 23 * 3600);
  EXPECT_EQ(short_day.probes[0].seconds_in(ProbeStatus::alarm_high), 5400);

  const RangeStatistics long_day = of_days(date(2026, 10, 25), 1);
  EXPECT_EQ(long_day.rows, 300);
  EXPECT_EQ(long_day.period_seconds, 25 * 3600);
  EXPECT_EQ(long_day.covered_seconds, 25 * 3600);
  EXPECT_EQ(long_day.no_data_seconds(), 0);
  EXPECT_EQ(long_day.probes[0].seconds_in(ProbeStatus::alarm_low), 3600);
  EXPECT_EQ(long_day.probes[1].seconds_in(ProbeStatus::alarm_high), 7200);
}

// At 5 s the step from 02:59:55 (summer time) to 02:00:00 (winter time) is
// one ordinary step, not an hour back.
TEST_F(StatisticsTest, TheRepeatedHourFollowsOnAtFiveSeconds) {
  const ScopedTimeZone warsaw("Europe/Warsaw");
  // 03:00 CET less an hour: the moment the clocks go back from 03:00 summer time.
  const double change = to_epoch_seconds(make_local(2026, 10, 25, 3)) - 3600;
  std::vector<Row> rows;
  for (double t = change - 600; t < change + 600; t += 5)
    rows.push_back(flat_row(local_from_epoch(t), 4.0));
  ASSERT_EQ(rows[120].time, make_local(2026, 10, 25, 2));
  ASSERT_EQ(rows[119].time, make_local(2026, 10, 25, 2, 59, 55));
  write(rows);
  const HistoryData data =
      load_history(dir_.path(), "KALDO8", DayRange::from(date(2026, 10, 25), 1));
  ASSERT_EQ(data.samples.size(), 240u);
  const RangeStatistics stats =
      compute_statistics(data.samples, data.range.start(), data.range.end());
  EXPECT_EQ(stats.covered_seconds, 1200);
}
#endif

TEST_F(StatisticsTest, TheCsvFileIsInTheDayFilesFormat) {
  std::vector<Row> rows;
  for (int i = 0; i < 3; ++i) {
    Row r = flat_row(make_local(2026, 1, 15, 10, 0, 5 * i), 4.0, ProbeStatus::missing);
    r.values.fill(std::nullopt);
    r.values[0] = std::vector<double>{4.0, 4.5, 5.25}[static_cast<std::size_t>(i)];
    r.status[0] = i < 2 ? ProbeStatus::ok : ProbeStatus::alarm_high;
    r.values[1] = -0.5;
    r.status[1] = ProbeStatus::alarm_low;
    r.status[2] = ProbeStatus::read_error;
    rows.push_back(r);
  }
  write(rows);
  const RangeStatistics stats = of_days(date(2026, 1, 15), 1);
  const std::string from_to = "2026-01-15 00:00:00;2026-01-16 00:00:00;";
  std::string expected =
      "\xEF\xBB\xBF"
      "Od;Do;Sonda;Min. [°C];Maks. [°C];Średnia [°C];Odczyty;OK [s];ALARM GÓRNY [s];"
      "ALARM DOLNY [s];BRAK SONDY [s];BŁĄD ODCZYTU [s];Inne [s];Bez danych [s]\n" +
      from_to + "S1;4,00;5,25;4,58;3;10;5;0;0;0;0;86385\n" + from_to +
      "S2;-0,50;-0,50;-0,50;3;0;0;15;0;0;0;86385\n" + from_to + "S3;;;;0;0;0;0;0;15;0;86385\n";
  for (int p = 4; p <= 8; ++p)
    expected += from_to + "S" + std::to_string(p) + ";;;;0;0;0;0;15;0;0;86385\n";
  EXPECT_EQ(statistics_csv(stats, "PL"), expected);

  const std::string german = statistics_csv(stats, "DE");
  EXPECT_TRUE(german.starts_with("\xEF\xBB\xBFVon;Bis;Fühler;Min. [°C];")) << german;
  EXPECT_EQ(german.substr(german.find('\n')), expected.substr(expected.find('\n')));
}

}  // namespace
}  // namespace kaldo::testing
