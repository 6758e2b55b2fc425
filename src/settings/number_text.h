// Number texts of the settings file: thresholds as written, and whole numbers
// that arrive inside a JSON string (decimals: common/decimal_text.h).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kaldo::settings_detail {

// The shortest text that reads back to exactly `value`, always with a
// fraction or an exponent: "0.0", "-0.0", "25.5", "0.0001", "1e-05",
// "1000000000000000.0", "1e+16". Plain notation for decimal exponents -4 to
// 15, scientific outside. `value` must be finite.
std::string double_text(double value);

// A decimal integer with optional blanks around it: an optional sign and
// digits only ("60.0" is refused). Magnitudes beyond 10^15 saturate there:
// such values only need to compare unequal to the allowed intervals.
std::optional<std::int64_t> parse_decimal_integer(std::string_view text);

}  // namespace kaldo::settings_detail
