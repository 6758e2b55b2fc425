#include "common/decimal_text.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <optional>
#include <random>
#include <string>

namespace kaldo {
namespace {

constexpr double INF = std::numeric_limits<double>::infinity();

// The same double down to the sign of a zero.
std::uint64_t bits(double value) { return std::bit_cast<std::uint64_t>(value); }

// What the standard library makes of a text without a leading '+'.
std::optional<double> from_chars(const std::string& text) {
  double value = 0.0;
  const auto res = std::from_chars(text.data(), text.data() + text.size(), value);
  if (res.ec != std::errc() || res.ptr != text.data() + text.size()) return std::nullopt;
  return value;
}

TEST(ParseDecimal, Forms) {
  const struct {
    const char* text;
    std::optional<double> value;  // nullopt: refused
    bool decimal_comma = false;
  } cases[] = {
      // plain numbers and their signs
      {"0", 0.0},
      {"23", 23.0},
      {"23.5", 23.5},
      {"007", 7.0},
      {"-5", -5.0},
      {"+5", 5.0},
      {"-0", -0.0},
      {"-0.00", -0.0},
      {"--5", std::nullopt},
      {"+-5", std::nullopt},
      {"-", std::nullopt},
      {"+", std::nullopt},
      {"5-", std::nullopt},
      // a side of the point may be empty, not both
      {"5.", 5.0},
      {".5", 0.5},
      {"-.5", -0.5},
      {".", std::nullopt},
      {"-.", std::nullopt},
      {"5..", std::nullopt},
      {"1.2.3", std::nullopt},
      // exponents
      {"1e3", 1000.0},
      {"1E3", 1000.0},
      {"1e+3", 1000.0},
      {"1e-3", 0.001},
      {"-2.5e2", -250.0},
      {".5e1", 5.0},
      {"5.e1", 50.0},
      {"1e", std::nullopt},
      {"1e+", std::nullopt},
      {"e3", std::nullopt},
      {"1e3.5", std::nullopt},
      {"1e 3", std::nullopt},
      // a decimal comma only when asked for
      {"23,5", std::nullopt},
      {"23,5", 23.5, true},
      {"-0,25", -0.25, true},
      {"5,", 5.0, true},
      {",5", 0.5, true},
      {"1,5e2", 150.0, true},
      {"23.5", 23.5, true},
      {"1,5,0", std::nullopt, true},
      {"1.5,0", std::nullopt, true},
      {",", std::nullopt, true},
      // white space around, never inside
      {" 7 ", 7.0},
      {"\t\n\v\f\r7\r\n", 7.0},
      {"", std::nullopt},
      {"   ", std::nullopt},
      {"7 8", std::nullopt},
      {"- 7", std::nullopt},
      {"1 000", std::nullopt},
      // words and other notations
      {"nan", std::nullopt},
      {"NaN", std::nullopt},
      {"inf", std::nullopt},
      {"-inf", std::nullopt},
      {"infinity", std::nullopt},
      {"0x10", std::nullopt},
      {"1_000", std::nullopt},
      {"7a", std::nullopt},
      {"abc", std::nullopt},
      // out of range: a signed infinity or a signed zero
      {"1e309", INF},
      {"-1e309", -INF},
      {"1.7976931348623159e308", INF},
      {"1e999999999999999999999", INF},
      {"-0.001e999999999999999999999", -INF},
      {"1e-400", 0.0},
      {"-1e-400", -0.0},
      {"2e-324", 0.0},
      {"-1e-999999999999999999999", -0.0},
      {"1000e-99999999999", 0.0},
      // the edges that still have a value
      {"1.7976931348623157e308", std::numeric_limits<double>::max()},
      {"-1.7976931348623158e308", std::numeric_limits<double>::lowest()},
      {"4.9e-324", std::numeric_limits<double>::denorm_min()},
      {"0e999999999999999999999", 0.0},
      {"-0e5", -0.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text) + (c.decimal_comma ? " (comma)" : ""));
    const auto got = parse_decimal(c.text, {.decimal_comma = c.decimal_comma});
    ASSERT_EQ(got.has_value(), c.value.has_value());
    if (got) {
      EXPECT_EQ(bits(*got), bits(*c.value)) << *got;
    }
  }
}

TEST(ParseDecimal, NumbersTooLongForADoubleAreRoundedLikeTheStandardLibrary) {
  const std::string huge = "1" + std::string(400, '0');
  const std::string tiny = "0." + std::string(400, '0') + "1";
  const struct {
    std::string text;
    std::optional<double> value;
  } cases[] = {
      {"3.14159265358979323846264338327950288",
       from_chars("3.14159265358979323846264338327950288")},
      {"9007199254740993", from_chars("9007199254740993")},  // 2^53 + 1: a tie
      {"00000000000000000001", 1.0},
      {"0.1000000000000000055511151231257827", from_chars("0.1000000000000000055511151231257827")},
      {huge, INF},
      {"-" + huge, -INF},
      {tiny, 0.0},
      {"-" + tiny, -0.0},
      {huge + "e-400", 1.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto got = parse_decimal(c.text);
    ASSERT_TRUE(got && c.value);
    EXPECT_EQ(bits(*got), bits(*c.value));
  }

  // Sixteen and more digits take the general way; whatever the point and the
  // exponent, the double is the one from_chars gives.
  std::mt19937_64 rng(20260131);
  for (int i = 0; i < 20000; ++i) {
    std::string digits(16 + rng() % 25, '0');
    for (char& d : digits) d = static_cast<char>('0' + rng() % 10);
    const std::size_t point = rng() % (digits.size() + 1);
    std::string text = digits.substr(0, point) + "." + digits.substr(point);
    if (rng() % 2) text += "e" + std::to_string(static_cast<int>(rng() % 600) - 300);
    if (rng() % 2) text.insert(0, "-");
    const auto expected = from_chars(text);
    if (!expected) continue;  // out of range: the cases above
    const auto got = parse_decimal(text);
    ASSERT_TRUE(got) << text;
    ASSERT_EQ(bits(*got), bits(*expected)) << text;
  }
}

// Short numbers skip the general conversion: it must not change a single bit.
TEST(ParseDecimal, ShortNumbersGiveTheSameDoubleAsTheGeneralWay) {
  // Every temperature the day files can hold in "ddd,dd" and shorter.
  for (int hundredths = -99999; hundredths <= 99999; ++hundredths) {
    const int magnitude = std::abs(hundredths);
    std::string fraction = std::to_string(magnitude % 100);
    if (fraction.size() < 2) fraction.insert(0, "0");
    const std::string whole = (hundredths < 0 ? "-" : "") + std::to_string(magnitude / 100);
    const auto got = parse_decimal(whole + "," + fraction, {.decimal_comma = true});
    const auto expected = from_chars(whole + "." + fraction);
    ASSERT_TRUE(got && expected) << whole << "," << fraction;
    ASSERT_EQ(bits(*got), bits(*expected)) << whole << "," << fraction;
  }
  // And any other up to fifteen digits, the point anywhere.
  std::mt19937_64 rng(7);
  for (int i = 0; i < 200000; ++i) {
    std::string digits(1 + rng() % 15, '0');
    for (char& d : digits) d = static_cast<char>('0' + rng() % 10);
    const std::size_t point = rng() % (digits.size() + 1);
    const std::string text =
        (rng() % 2 ? "-" : "") + digits.substr(0, point) + "." + digits.substr(point);
    const auto got = parse_decimal(text);
    const auto expected = from_chars(text);
    ASSERT_TRUE(got && expected) << text;
    ASSERT_EQ(bits(*got), bits(*expected)) << text;
  }
}

}  // namespace
}  // namespace kaldo
