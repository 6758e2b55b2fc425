// Reading decimal numbers typed by people or written by this program: the
// settings file, the day files, the alarm thresholds, the simulator's commands.
#pragma once

#include <optional>
#include <string_view>

namespace kaldo {

struct DecimalOptions {
  // Take "," for the decimal point, as a Polish spreadsheet writes it.
  bool decimal_comma = false;
};

// White space around it (" \t\n\v\f\r") is dropped; then an optional sign,
// digits with an optional fraction ("5.", ".5"), an optional exponent
// ("1e-3"). Words (nan, inf), digit group separators and anything after the
// number are refused. A magnitude too small for a double gives a signed zero,
// one too large gives a signed infinity, so callers that want finite values
// check for them.
std::optional<double> parse_decimal(std::string_view text, DecimalOptions options = {});

}  // namespace kaldo
