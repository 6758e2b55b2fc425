#include "model/temperature_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <system_error>

namespace kaldo {

namespace {

// The exact value to `decimals` places, rounded to even; empty if it cannot
// be written (never for a double).
std::string fixed(double value, int decimals) {
  char buf[400];  // the longest fixed text of a double is 313 characters
  const auto result =
      std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
  if (result.ec != std::errc{}) return {};
  return std::string(buf, result.ptr);
}

// A double exactly halfway between two hundredths is an odd number of
// eighths: k + 1/2 hundredths is (2k + 1) / 200, and of those only the
// eighths are binary fractions.
bool is_hundredths_tie(double value) {
  const double eighths = value * 8;
  return std::isfinite(eighths) && eighths == std::trunc(eighths) && std::fmod(eighths, 2.0) != 0;
}

}  // namespace

std::string temperature_digits(double celsius) {
  if (std::isnan(celsius)) return "nan";
  if (celsius == 0) return "0.00";
  if (!is_hundredths_tie(celsius)) return fixed(celsius, 2);
  // Exactly .125, .375, .625 or .875: the 5 goes, and the digit before it
  // (2 or 7, so nothing carries) goes up, away from zero.
  std::string text = fixed(celsius, 3);
  text.pop_back();
  ++text.back();
  return text;
}

std::string temperature_screen_text(std::optional<double> celsius) {
  return celsius ? temperature_digits(*celsius) + " °C" : std::string("—");
}

std::string temperature_file_text(std::optional<double> celsius) {
  if (!celsius || !std::isfinite(*celsius)) return {};
  std::string text = fixed(*celsius, 2);
  std::replace(text.begin(), text.end(), '.', ',');
  return text;
}

}  // namespace kaldo
