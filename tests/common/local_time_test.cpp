#include "common/local_time.h"

#include <gtest/gtest.h>

namespace kaldo {
namespace {

TEST(LocalTime, FormatsDropTheFraction) {
  const auto t = make_local(2026, 1, 31, 14, 5, 9, 999999);
  EXPECT_EQ(format_date(local_date(t)), "2026-01-31");
  EXPECT_EQ(format_time(t), "14:05:09");
  EXPECT_EQ(format_date_time(t), "2026-01-31 14:05:09");
  EXPECT_EQ(format_iso(t), "2026-01-31T14:05:09.999999");
}

TEST(LocalTime, EpochRoundTripKeepsMicroseconds) {
  const auto t = make_local(2026, 7, 15, 23, 59, 58, 123456);
  EXPECT_EQ(local_from_epoch(to_epoch_seconds(t)), t);
  const auto a = make_local(2026, 7, 15, 12, 0, 0);
  EXPECT_DOUBLE_EQ(to_epoch_seconds(a + std::chrono::seconds(90)) - to_epoch_seconds(a), 90.0);
}

TEST(LocalTime, NowIsCloseToTheSystemClock) {
  const double a = to_epoch_seconds(local_now());
  const double b =
      std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
  EXPECT_NEAR(a, b, 2.0);
}

}  // namespace
}  // namespace kaldo
