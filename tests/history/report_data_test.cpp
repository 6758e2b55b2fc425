// What a report is made of: its period, the instrument and port texts taken
// from the rows, and the probes' names.
#include "history/report_data.h"

#include <gtest/gtest.h>

#include "samples.h"

namespace kaldo::testing {
namespace {

TEST(ReportData, PeriodInstrumentAndNames) {
  const LocalDate day{std::chrono::year{2026}, std::chrono::January, std::chrono::day{15}};
  HistoryData data;
  data.range = {day, day};
  for (const auto& [minute, model, port] :
       {std::tuple{0, "KALDO8", "COM3"}, std::tuple{1, "KALDO8", "COM4"}, std::tuple{2, "", ""},
        std::tuple{3, "KALDO8X", "COM3"}})
    data.samples.push_back(flat_sample(make_local(2026, 1, 15, 10, minute), 4.0, model, port));

  const struct {
    const char* what;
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

}  // namespace
}  // namespace kaldo::testing
