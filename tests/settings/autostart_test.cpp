// The start at login as the window uses it, on this platform's own place.
#include "settings/autostart.h"

#include <gtest/gtest.h>

#include "autostart_place.h"

namespace kaldo {
namespace {

namespace fs = std::filesystem;

using Autostart = testing::AutostartPlaceTest;

fs::path program_path() {
#ifdef _WIN32
  return fs::path(L"C:\\Program Files\\ORVIK KALDO8 \u0141\u00f3d\u017a\\kaldo8_logger.exe");
#else
  return fs::path("/opt/ORVIK KALDO8 \"\u0141\u00f3d\u017a\"/kaldo8_logger");
#endif
}

TEST_F(Autostart, OnOffAndOnAgain) {
  EXPECT_FALSE(autostart_registered(place_));
  // Turning off what was never on is what the user wanted already.
  EXPECT_NO_THROW(set_autostart(false, program_path(), AUTOSTART_ARGUMENT, place_));
  EXPECT_FALSE(autostart_registered(place_));

  set_autostart(true, program_path(), AUTOSTART_ARGUMENT, place_);
  EXPECT_TRUE(autostart_registered(place_));
  // On twice (the program renews its path at every start) stays on.
  set_autostart(true, program_path(), AUTOSTART_ARGUMENT, place_);
  EXPECT_TRUE(autostart_registered(place_));

  set_autostart(false, program_path(), AUTOSTART_ARGUMENT, place_);
  EXPECT_FALSE(autostart_registered(place_));
  EXPECT_NO_THROW(set_autostart(false, program_path(), AUTOSTART_ARGUMENT, place_));

  set_autostart(true, program_path(), AUTOSTART_ARGUMENT, place_);
  EXPECT_TRUE(autostart_registered(place_));
}

}  // namespace
}  // namespace kaldo
