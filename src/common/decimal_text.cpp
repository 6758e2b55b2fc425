#include "common/decimal_text.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <limits>
#include <string>
#include <system_error>

namespace kaldo {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool is_blank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

std::size_t count_digits(std::string_view s, std::size_t from) {
  std::size_t n = 0;
  while (from + n < s.size() && is_digit(s[from + n])) ++n;
  return n;
}

// Decimal exponent of the first significant digit: from_chars only says "out
// of range", and this tells an underflow from an overflow.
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
  const std::size_t point = std::min(mantissa.find_first_of(".,"), mantissa.size());
  const std::size_t first = mantissa.find_first_of("123456789");
  if (first == std::string_view::npos) return 0;
  const long position =
      first < point ? static_cast<long>(point - first - 1) : -static_cast<long>(first - point);
  return position + exponent;
}

}  // namespace

std::optional<double> parse_decimal(std::string_view text, DecimalOptions options) {
  if (const auto plain = plain_decimal(text, options.decimal_comma)) return plain;
  std::size_t begin = 0, end = text.size();
  while (begin < end && is_blank(text[begin])) ++begin;
  while (end > begin && is_blank(text[end - 1])) --end;
  const std::string_view s = text.substr(begin, end - begin);

  std::size_t i = 0;
  const bool negative = i < s.size() && s[i] == '-';
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  const std::size_t body_start = i;
  const std::size_t int_digits = count_digits(s, i);
  i += int_digits;
  std::size_t frac_digits = 0;
  std::size_t point = std::string_view::npos;
  if (i < s.size() && (s[i] == '.' || (options.decimal_comma && s[i] == ','))) {
    point = i;
    frac_digits = count_digits(s, i + 1);
    i += 1 + frac_digits;
  }
  if (int_digits + frac_digits == 0) return std::nullopt;
  bool exponent = false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    const std::size_t exp_digits = count_digits(s, i);
    if (exp_digits == 0) return std::nullopt;
    i += exp_digits;
    exponent = true;
  }
  if (i != s.size()) return std::nullopt;

  // Short numbers in other forms (" +5", "5.", ".5") are exact the same way.
  if (!exponent && int_digits + frac_digits <= 15) {
    std::uint64_t mantissa = 0;
    for (std::size_t k = body_start; k < s.size(); ++k) {
      if (k != point) mantissa = mantissa * 10 + static_cast<std::uint64_t>(s[k] - '0');
    }
    return exact_decimal(mantissa, frac_digits, negative);
  }

  std::string body(s.substr(body_start));
  if (point != std::string_view::npos) body[point - body_start] = '.';
  double value = 0.0;
  const auto res =
      std::from_chars(body.data(), body.data() + body.size(), value, std::chars_format::general);
  if (res.ec == std::errc::result_out_of_range) {
    value = leading_exponent(body) >= 0 ? std::numeric_limits<double>::infinity() : 0.0;
  } else if (res.ec != std::errc() || res.ptr != body.data() + body.size()) {
    return std::nullopt;
  }
  return negative ? -value : value;
}

}  // namespace kaldo
