// The mean kinetic temperature (USP <1079>): readings weighted by the time
// each holds, summed as t * e^(-dH/RT) so that days can be added together.
#pragma once

#include <cmath>
#include <optional>

namespace kaldo {

// dH/R in kelvin: the usual 83.144 kJ/mol over the gas constant.
inline constexpr double MKT_ACTIVATION_KELVIN = 10000.0;
inline constexpr double ZERO_CELSIUS_KELVIN = 273.15;

// e^(-dH/RT) of one reading.
inline double mkt_term(double celsius) {
  return std::exp(-MKT_ACTIVATION_KELVIN / (celsius + ZERO_CELSIUS_KELVIN));
}

// The MKT in °C of `sum` (of seconds * mkt_term) over `seconds`; nothing
// without time or with a sum that underflowed.
inline std::optional<double> mkt_celsius(double sum, double seconds) {
  if (seconds <= 0 || sum <= 0) return std::nullopt;
  return -MKT_ACTIVATION_KELVIN / std::log(sum / seconds) - ZERO_CELSIUS_KELVIN;
}

}  // namespace kaldo
