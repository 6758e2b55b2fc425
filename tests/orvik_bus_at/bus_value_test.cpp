#include "orvik_bus_at/bus_value.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "hex.h"

namespace kaldo {
namespace {

constexpr auto S64_MIN = std::numeric_limits<std::int64_t>::min();
constexpr auto S64_MAX = std::numeric_limits<std::int64_t>::max();
constexpr auto U64_MAX = std::numeric_limits<std::uint64_t>::max();

TEST(BusInteger, WholeRangeWithoutOverflow) {
  const BusInteger lowest(S64_MIN);
  const BusInteger highest(U64_MAX);
  EXPECT_EQ(lowest.to_int64(), S64_MIN);
  EXPECT_EQ(lowest.to_uint64(), std::nullopt);
  EXPECT_EQ(lowest.to_string(), "-9223372036854775808");
  EXPECT_EQ(highest.to_int64(), std::nullopt);
  EXPECT_EQ(highest.to_uint64(), U64_MAX);
  EXPECT_EQ(highest.to_string(), "18446744073709551615");
  EXPECT_EQ(BusInteger(S64_MAX).to_int64(), S64_MAX);
  EXPECT_EQ(BusInteger(std::uint64_t{1} << 63).to_int64(), std::nullopt);
  EXPECT_DOUBLE_EQ(BusInteger(-1234).to_double() / 100, -12.34);
}

TEST(BusInteger, OrdersAcrossSignedAndUnsigned) {
  // -1 and 2^64 - 1 share their bit pattern but are different numbers.
  EXPECT_NE(BusInteger(-1), BusInteger(U64_MAX));
  const BusInteger ascending[] = {S64_MIN, -1, 0, 1, S64_MAX, U64_MAX};
  for (std::size_t i = 1; i < std::size(ascending); ++i) {
    EXPECT_LT(ascending[i - 1], ascending[i]) << i;
  }
  EXPECT_EQ(BusInteger(std::int8_t{5}), BusInteger(std::uint64_t{5}));
}

TEST(BusValue, TruthIntegerAndText) {
  const struct {
    BusValue value;
    bool truth;
    std::optional<std::int64_t> as_int64;
    const char* text;
  } cases[] = {
      {BusValue(), false, std::nullopt, ""},
      {BusValue::of_bool(false), false, 0, "0"},
      {BusValue::of_bool(true), true, 1, "1"},
      {BusValue::of_integer(0), false, 0, "0"},
      {BusValue::of_integer(-1234), true, -1234, "-1234"},
      {BusValue::of_integer(U64_MAX), true, std::nullopt, "18446744073709551615"},
      {BusValue::of_text(""), false, std::nullopt, ""},
      {BusValue::of_text("8"), true, std::nullopt, "8"},
      {BusValue::of_bytes({}), false, std::nullopt, ""},
      {BusValue::of_bytes(test::hex("00 AB")), true, std::nullopt, "00AB"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.value.truth(), c.truth) << c.value;
    EXPECT_EQ(c.value.to_int64(), c.as_int64) << c.value;
    EXPECT_EQ(c.value.to_text(), c.text) << c.value;
  }
  // Booleans count as numbers; the kind still tells them apart.
  EXPECT_TRUE(BusValue::of_bool(true).is_integer());
  EXPECT_EQ(BusValue::of_bool(true).if_integer(), nullptr);
  EXPECT_FALSE(BusValue::of_text("8").is_integer());
  EXPECT_TRUE(BusValue::of_integer(U64_MAX).is_integer());
}

}  // namespace
}  // namespace kaldo
