// The readings as CSV in the two forms spreadsheets of either kind of locale
// read as numbers.
#include "history/range_export.h"

#include <gtest/gtest.h>

#include "samples.h"

namespace kaldo::testing {
namespace {

TEST(ReadingsCsv, BothFormsHoldTheSameReadings) {
  const LocalTime t = make_local(2026, 1, 15, 10, 0, 5, 700000);
  const std::vector<Sample> samples{
      // S1 negative, S2 absent, S3 present but not valid, S4 valid but not present.
      sample_of(t, "KALDO8", "COM3", {-0.5, std::nullopt, 7.0, 8.0, 23.456},
                {true, true, true, false, true}, {true, false, false, true, true}),
      flat_sample(make_local(2026, 1, 15, 10, 0, 10), 4.0),
  };
  const struct {
    CsvForm form;
    std::string text;
  } cases[] = {
      {CsvForm::semicolon_comma,
       "\xEF\xBB\xBF"
       "Data i czas;S1 [°C];S2 [°C];S3 [°C];S4 [°C];S5 [°C];S6 [°C];S7 [°C];S8 [°C]\n"
       "2026-01-15 10:00:05;-0,50;;;;23,46;;;\n"
       "2026-01-15 10:00:10;4,00;4,00;4,00;4,00;4,00;4,00;4,00;4,00\n"},
      {CsvForm::comma_point,
       "\xEF\xBB\xBF"
       "Data i czas,S1 [°C],S2 [°C],S3 [°C],S4 [°C],S5 [°C],S6 [°C],S7 [°C],S8 [°C]\n"
       "2026-01-15 10:00:05,-0.50,,,,23.46,,,\n"
       "2026-01-15 10:00:10,4.00,4.00,4.00,4.00,4.00,4.00,4.00,4.00\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.form));
    EXPECT_EQ(readings_csv(samples, c.form, "PL"), c.text);
  }
  // The heading in the chosen language; a code that is none falls back to Polish.
  EXPECT_TRUE(readings_csv({}, CsvForm::comma_point, "EN")
                  .starts_with("\xEF\xBB\xBF"
                               "Date and time,"));
  EXPECT_EQ(readings_csv({}, CsvForm::comma_point, "xx"),
            readings_csv({}, CsvForm::comma_point, "PL"));
}

}  // namespace
}  // namespace kaldo::testing
