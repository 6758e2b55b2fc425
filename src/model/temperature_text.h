// A temperature as text, one function per form: on the screen and in the
// day files. Both write two decimals, whatever the system's locale.
#pragma once

#include <optional>
#include <string>

namespace kaldo {

// "12.34", "-5.00": the screen's number, as Qt's QString::number(t, 'f', 2)
// writes it, so that texts made here and in the window agree to the byte:
// a tie rounds away from zero (0.125 -> "0.13"), a zero has no sign, a
// reading just below zero keeps it ("-0.00"); "nan", "inf", "-inf".
std::string temperature_digits(double celsius);

// "12.34 °C", or "—" when absent.
std::string temperature_screen_text(std::optional<double> celsius);

// "12,34", "-0,00": the day and alarm files' form, the exact value rounded
// to even, with a decimal comma; empty when absent or not finite (a number
// column holds numbers only).
std::string temperature_file_text(std::optional<double> celsius);

}  // namespace kaldo
