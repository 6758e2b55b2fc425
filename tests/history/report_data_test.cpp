// What a report is made of: its period, the instrument and port texts taken
// from the rows, and the probes' names.
#include "history/report_data.h"

#include <gtest/gtest.h>

#include "history_days.h"
#include "samples.h"

namespace kaldo::testing {
namespace {

// Checks report building from two sides. The first test fills a HistoryData in memory and passes
// it to make_report_data with a period end and a heading, so no file is read. The second writes
// day files through the HistoryDays fixture and reads them back with load_days. In both, the range
// includes its last day.
TEST(ReportData, PeriodInstrumentAndNames) {
  const LocalDate day{std::chrono::year{2026}, std::chrono::January, std::chrono::day{15}};
  HistoryData data;
  data.range = {day, day};
  // The empty texts at minute 2 must add nothing to the joined lists and the second COM3 must not
  // repeat, yet all four samples stay.
  for (const auto& [minute, model, port] :
       {std::tuple{0, "KALDO8", "COM3"}, std::tuple{1, "KALDO8", "COM4"}, std::tuple{2, "", ""},
        std::tuple{3, "KALDO8X", "COM3"}})
    data.samples.push_back(flat_sample(make_local(2026, 1, 15, 10, minute), 4.0, model, port));

  const struct {
    const char* what;
    // A period end past the range is cut to the midnight after its last day; 12:30 on that day
    // lies inside and is kept.
    LocalTime period_end;
    LocalTime expected_end;
  } cases[] = {
      {"a finished day ends at midnight", LocalTime::max(), make_local(2026, 1, 16)},
      {"today ends now", make_local(2026, 1, 15, 12, 30), make_local(2026, 1, 15, 12, 30)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ReportHeading heading;
    heading.firmware = "1.4.0";
    const ReportData r = make_report_data(data, c.period_end, {}, heading);
    EXPECT_EQ(r.figures.start, make_local(2026, 1, 15));
    EXPECT_EQ(r.figures.end, c.expected_end);
    EXPECT_EQ(r.heading.instrument, "KALDO8, KALDO8X");
    EXPECT_EQ(r.heading.port, "COM3, COM4");
    EXPECT_EQ(r.heading.firmware, "1.4.0");
    EXPECT_EQ(r.probe_names[0], "S1");
    EXPECT_EQ(r.probe_names[7], "S8");
    EXPECT_EQ(r.samples.size(), 4u);
  }
  // What the caller knows wins over the rows.
  ReportHeading given;
  given.instrument = "KALDO8 (serial 1234)";
  EXPECT_EQ(make_report_data(data, LocalTime::max(), {}, given).heading.instrument,
            "KALDO8 (serial 1234)");
}

// Reports of more days than the history page reads at once: every day's rows
// once, in order, with the notes of each part.
class LoadDays : public HistoryDays {};

TEST_F(LoadDays, EveryDayOnceAcrossParts) {
  std::vector<Row> rows;
  for (unsigned d = 1; d <= 16; ++d) {
    if (d == 4 || d == 9) continue;  // no file
    // One row per file, so the number of samples equals the number of days with data.
    rows.push_back(flat_row(make_local(2026, 1, static_cast<int>(d), 10), d));
  }
  write(rows);
  const struct {
    const char* what;
    unsigned last;
    // Days 4 and 9 have no file: 7 days leave 6, 16 leave 14.
    int days_with_data;
  } cases[] = {{"one day", 1, 1}, {"a week", 7, 6}, {"eight days", 8, 7}, {"sixteen days", 16, 14}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const HistoryData data =
        load_days(dir_.path(), "KALDO8", date(2026, 1, 1), date(2026, 1, c.last));
    EXPECT_EQ(data.range.first, date(2026, 1, 1));
    EXPECT_EQ(data.range.last, date(2026, 1, c.last));
    EXPECT_EQ(data.days_with_data, c.days_with_data);
    ASSERT_EQ(data.samples.size(), static_cast<std::size_t>(c.days_with_data));
    // Strictly less, so a day read twice where two parts meet fails too.
    for (std::size_t i = 1; i < data.samples.size(); ++i)
      EXPECT_LT(data.samples[i - 1].timestamp, data.samples[i].timestamp);
    std::vector<LocalDate> no_file;
    for (const HistoryNote& n : data.notes)
      if (n.file == HistoryNote::File::data && n.kind == HistoryNote::Kind::no_file)
        no_file.push_back(n.day);
    std::vector<LocalDate> expected;
    // Ascending, because the vector comparison also checks the notes' order and duplicates; up to
    // day 8 only the 4th is expected.
    for (const unsigned d : {4u, 9u})
      if (d <= c.last) expected.push_back(date(2026, 1, d));
    EXPECT_EQ(no_file, expected);
  }
}

}  // namespace
}  // namespace kaldo::testing
