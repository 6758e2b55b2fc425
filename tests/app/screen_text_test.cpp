// The model's screen number is the text the window's QString::number(t, 'f',
// 2) writes, so that the probe table and the texts made without Qt agree.
#include <gtest/gtest.h>

#include <QString>
#include <cmath>
#include <limits>
#include <random>

#include "model/temperature_text.h"

namespace kaldo {
namespace {

void expect_as_qt(double value) {
  EXPECT_EQ(temperature_digits(value), QString::number(value, 'f', 2).toStdString())
      << QString::number(value, 'g', 17).toStdString();
}

TEST(ScreenText, TemperatureDigitsAreQtsTwoDecimals) {
  constexpr double INF = std::numeric_limits<double>::infinity();
  for (const double v : {0.0,
                         -0.0,
                         0.004,
                         -0.004,
                         0.005,
                         -0.005,
                         0.125,
                         -0.125,
                         0.375,
                         2.675,
                         99.995,
                         99.875,
                         -99.875,
                         299.999,
                         1e15,
                         1e300,
                         -1e300,
                         5e-324,
                         562949953421312.125,
                         1125899906842624.0,
                         INF,
                         -INF,
                         std::numeric_limits<double>::quiet_NaN()})
    expect_as_qt(v);

  std::mt19937_64 rng(20260314);
  // Hundredths as the instrument gives them, and exact halves between them
  // (odd eighths), at the magnitudes of temperatures and far beyond.
  std::uniform_int_distribution<int> centi(-30000, 30000);
  std::uniform_int_distribution<long long> eighths(-(1LL << 52), 1LL << 52);
  std::uniform_real_distribution<double> near(-400.0, 400.0);
  std::uniform_real_distribution<double> exponent(-30.0, 30.0);
  for (int i = 0; i < 20000; ++i) {
    expect_as_qt(centi(rng) / 100.0);
    expect_as_qt(static_cast<double>(eighths(rng) | 1) / 8.0);
    expect_as_qt(near(rng));
    expect_as_qt((i % 2 ? -1 : 1) * std::pow(10.0, exponent(rng)));
    if (HasFailure()) return;  // one value is enough to read
  }
}

}  // namespace
}  // namespace kaldo
