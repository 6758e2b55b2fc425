#include "chart/chart_text.h"

#include <gtest/gtest.h>

#include "readings.h"

namespace kaldo {
namespace {

TEST(ChartText, TimeLabelsAreZeroPaddedLocalTime) {
  const double t = to_epoch_seconds(make_local(2026, 2, 3, 4, 7, 59, 999999));
  EXPECT_EQ(chart_time_label(t, true), "03.02 04:07");
  EXPECT_EQ(chart_time_label(t, false), "04:07");
  EXPECT_EQ(chart_time_label(to_epoch_seconds(make_local(2026, 12, 31, 23, 5)), true),
            "31.12 23:05");
}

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
  s.readings = testing::readings_of(temperatures, {}, {true, true, false});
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
  s.readings = testing::readings_of(temperatures, {}, {true, true, true, true});
  EXPECT_NE(cursor_text(s).find("S3: 30.00 °C\nS4: -1.00 °C\n"), std::string::npos);
}

}  // namespace
}  // namespace kaldo
