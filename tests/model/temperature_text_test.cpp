// A temperature's texts: the screen's and the day files'.
#include "model/temperature_text.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace kaldo {
namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double INF = std::numeric_limits<double>::infinity();

TEST(TemperatureText, FileForm) {
  const struct {
    std::optional<double> value;
    const char* text;
  } cases[] = {
      {23.456, "23,46"},
      {23.45, "23,45"},
      {-5.0, "-5,00"},
      {-0.004, "-0,00"},
      {-0.0, "-0,00"},
      {0.004, "0,00"},
      {0.005, "0,01"},  // the double is a hair above 0.005
      {2.675, "2,67"},  // and this one a hair below 2.675
      {-12.345, "-12,35"},
      {1e15, "1000000000000000,00"},
      {123456789.125, "123456789,12"},  // exact half: to even
      {std::nullopt, ""},
      {NaN, ""},
      {INF, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(temperature_file_text(c.value), c.text) << c.text;
  }
  const std::string huge = temperature_file_text(1e300);
  EXPECT_EQ(huge.size(), 304u);
  EXPECT_EQ(huge.substr(0, 2), "10");
  EXPECT_EQ(huge.substr(huge.size() - 3), ",00");
}

// Where the screen's rounding differs from the file's, the screen's is Qt's
// (tests/app checks the two against QString::number).
TEST(TemperatureText, ScreenForm) {
  const struct {
    std::optional<double> value;
    const char* text;
  } cases[] = {
      {23.456, "23.46 °C"},
      {-5.0, "-5.00 °C"},
      {99.999, "100.00 °C"},
      {2.675, "2.67 °C"},  // a hair below 2.675
      {0.005, "0.01 °C"},  // a hair above 0.005
      // Exact halves go away from zero, where the file goes to even.
      {0.125, "0.13 °C"},
      {-0.125, "-0.13 °C"},
      {0.375, "0.38 °C"},
      {12.625, "12.63 °C"},
      {-12.875, "-12.88 °C"},
      {123456789.125, "123456789.13 °C"},
      {562949953421312.125, "562949953421312.13 °C"},  // 2^49 + 1/8: the next double is 1/8 away
      // Zero has no sign; a value below zero keeps it.
      {0.0, "0.00 °C"},
      {-0.0, "0.00 °C"},
      {-0.004, "-0.00 °C"},
      {NaN, "nan °C"},
      {INF, "inf °C"},
      {-INF, "-inf °C"},
      {std::nullopt, "—"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(temperature_screen_text(c.value), c.text) << c.text;
  }
  EXPECT_EQ(temperature_digits(-40.25), "-40.25");
}

}  // namespace
}  // namespace kaldo
