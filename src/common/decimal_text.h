// Reading decimal numbers typed by people or written by this program: the
// settings file, the day files, the alarm thresholds, the simulator's commands.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace kaldo {

struct DecimalOptions {
  // Take "," for the decimal point, as a Polish spreadsheet writes it.
  bool decimal_comma = false;
};

namespace decimal_detail {
inline constexpr double POWERS_OF_TEN[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                           1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                           1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
}  // namespace decimal_detail

// Digits over a power of ten (at most 22) is one correctly rounded division of
// two exact values: the same double that a general decimal conversion gives.
inline double exact_decimal(std::uint64_t mantissa, std::size_t frac_digits, bool negative) {
  const double value = static_cast<double>(mantissa) / decimal_detail::POWERS_OF_TEN[frac_digits];
  return negative ? -value : value;
}

// The form most numbers here have, "-12,34" (digits, an optional "-" before
// them and an optional fraction, fifteen digits at most), read in one pass;
// nothing for any other text. Inline, because the day files hold eight of
// them a row; parse_decimal tries it first.
inline std::optional<double> plain_decimal(std::string_view text, bool decimal_comma) {
  const char* p = text.data();
  const char* const end = p + text.size();
  const bool negative = p != end && *p == '-';
  p += negative;
  std::uint64_t mantissa = 0;
  std::size_t digits = 0;
  std::ptrdiff_t frac_digits = -1;  // -1 before the point
  for (; p != end; ++p) {
    const unsigned d = static_cast<unsigned char>(*p) - static_cast<unsigned>('0');
    if (d <= 9) {
      mantissa = mantissa * 10 + d;
      ++digits;
      frac_digits += frac_digits >= 0;
    } else if ((*p == '.' || (decimal_comma && *p == ',')) && frac_digits < 0 && digits > 0) {
      frac_digits = 0;
    } else {
      return std::nullopt;
    }
  }
  if (digits == 0 || digits > 15 || frac_digits == 0) return std::nullopt;
  return exact_decimal(mantissa, frac_digits < 0 ? 0 : static_cast<std::size_t>(frac_digits),
                       negative);
}

// White space around it (" \t\n\v\f\r") is dropped; then an optional sign,
// digits with an optional fraction ("5.", ".5"), an optional exponent
// ("1e-3"). Words (nan, inf), digit group separators and anything after the
// number are refused. A magnitude too small for a double gives a signed zero,
// one too large gives a signed infinity, so callers that want finite values
// check for them.
std::optional<double> parse_decimal(std::string_view text, DecimalOptions options = {});

}  // namespace kaldo
