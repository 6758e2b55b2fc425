#include "settings/number_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <stdexcept>
#include <system_error>

namespace kaldo::settings_detail {

namespace {

constexpr std::int64_t SATURATION = 1'000'000'000'000'000;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool is_blank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

std::string_view trim_blanks(std::string_view s) {
  while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_blank(s.back())) s.remove_suffix(1);
  return s;
}

// Steps over a '+' or '-' at `i`; true for a '-'.
bool skip_sign(std::string_view s, std::size_t& i) {
  if (i >= s.size() || (s[i] != '+' && s[i] != '-')) return false;
  return s[i++] == '-';
}

std::size_t count_digits(std::string_view s, std::size_t from) {
  std::size_t n = 0;
  while (from + n < s.size() && is_digit(s[from + n])) ++n;
  return n;
}

// Decimal exponent of the first significant digit of a number already
// checked by parse_decimal; from_chars only says "out of range", and this
// tells an underflow (Python-style: gives zero) from an overflow.
long leading_exponent(std::string_view body) {
  const std::size_t e = body.find_first_of("eE");
  const std::string_view mantissa = body.substr(0, e);
  long exponent = 0;
  if (e != std::string_view::npos) {
    std::string_view exp_text = body.substr(e + 1);
    const bool negative = !exp_text.empty() && exp_text.front() == '-';
    if (!exp_text.empty() && (exp_text.front() == '+' || exp_text.front() == '-'))
      exp_text.remove_prefix(1);
    for (const char c : exp_text) exponent = std::min(exponent * 10 + (c - '0'), 1'000'000L);
    if (negative) exponent = -exponent;
  }
  const std::size_t point = std::min(mantissa.find('.'), mantissa.size());
  const std::size_t first = mantissa.find_first_of("123456789");
  if (first == std::string_view::npos) return 0;
  const long position =
      first < point ? static_cast<long>(point - first - 1) : -static_cast<long>(first - point);
  return position + exponent;
}

}  // namespace

std::string double_text(double value) {
  if (!std::isfinite(value)) throw std::invalid_argument("double_text: not a finite number");
  // Shortest round-trip digits; only the layout is ours.
  char buf[40];
  const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
  const std::string_view sci(buf, static_cast<std::size_t>(res.ptr - buf));

  std::string out;
  std::size_t i = 0;
  if (sci[0] == '-') {
    out += '-';
    i = 1;
  }
  const std::size_t e = sci.find('e');
  std::string digits;
  for (; i < e; ++i)
    if (sci[i] != '.') digits += sci[i];
  const bool negative_exp = sci[e + 1] == '-';
  int exp10 = 0;
  std::from_chars(sci.data() + e + 2, sci.data() + sci.size(), exp10);
  if (negative_exp) exp10 = -exp10;

  if (exp10 >= -4 && exp10 < 16) {
    if (exp10 >= 0) {
      const std::size_t int_len = static_cast<std::size_t>(exp10) + 1;
      if (digits.size() <= int_len) {
        out += digits;
        out.append(int_len - digits.size(), '0');
        out += ".0";
      } else {
        out.append(digits, 0, int_len);
        out += '.';
        out.append(digits, int_len);
      }
    } else {
      out += "0.";
      out.append(static_cast<std::size_t>(-exp10 - 1), '0');
      out += digits;
    }
  } else {
    out += digits[0];
    if (digits.size() > 1) {
      out += '.';
      out.append(digits, 1);
    }
    out += exp10 < 0 ? "e-" : "e+";
    const int magnitude = exp10 < 0 ? -exp10 : exp10;
    if (magnitude < 10) out += '0';
    out += std::to_string(magnitude);
  }
  return out;
}

std::optional<double> parse_decimal(std::string_view text) {
  const std::string_view s = trim_blanks(text);
  std::size_t i = 0;
  const bool negative = skip_sign(s, i);
  const std::string_view body = s.substr(i);
  const std::size_t int_digits = count_digits(s, i);
  i += int_digits;
  std::size_t frac_digits = 0;
  if (i < s.size() && s[i] == '.') {
    frac_digits = count_digits(s, i + 1);
    i += 1 + frac_digits;
  }
  if (int_digits + frac_digits == 0) return std::nullopt;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    skip_sign(s, i);
    const std::size_t exp_digits = count_digits(s, i);
    if (exp_digits == 0) return std::nullopt;
    i += exp_digits;
  }
  if (i != s.size()) return std::nullopt;

  double value = 0.0;
  const auto res =
      std::from_chars(body.data(), body.data() + body.size(), value, std::chars_format::general);
  if (res.ec == std::errc::result_out_of_range) {
    if (leading_exponent(body) >= 0) return std::nullopt;
    value = 0.0;
  } else if (res.ec != std::errc() || res.ptr != body.data() + body.size()) {
    return std::nullopt;
  }
  return negative ? -value : value;
}

std::optional<std::int64_t> parse_decimal_integer(std::string_view text) {
  const std::string_view s = trim_blanks(text);
  std::size_t i = 0;
  const bool negative = skip_sign(s, i);
  if (i == s.size()) return std::nullopt;
  std::int64_t value = 0;
  for (; i < s.size(); ++i) {
    if (!is_digit(s[i])) return std::nullopt;
    value = std::min(value * 10 + (s[i] - '0'), SATURATION);
  }
  return negative ? -value : value;
}

}  // namespace kaldo::settings_detail
