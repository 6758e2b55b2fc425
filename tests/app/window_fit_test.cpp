// The first window geometry on the screens people have: never beyond the
// free area, 1420 x 900 where it fits, never below the minimum.
#include "app/window_fit.h"

#include <gtest/gtest.h>

namespace kaldo {
namespace {

TEST(WindowFit, TheFirstGeometryStaysInsideTheFreeArea) {
  const QSize preferred(1420, 900), minimum(1050, 600);
  const QMargins frame = TYPICAL_FRAME;
  struct Case {
    const char* screen;
    QRect available;  // logical pixels, less the taskbar
    QRect expected;   // client area
  };
  const Case cases[] = {
      // 1920 x 1080 at 100 %, taskbar 40 px: room to spare, centred.
      {"1920x1080 100%", {0, 0, 1920, 1040}, {242 + 8, 50 + 31, 1420, 900}},
      // 1366 x 768 at 100 %: cut to the free area, frame included.
      {"1366x768 100%", {0, 0, 1366, 728}, {8, 31, 1350, 689}},
      // 1920 x 1080 at 150 % (1280 x 720, taskbar 32): as large as fits.
      {"1920x1080 150%", {0, 0, 1280, 688}, {8, 31, 1264, 649}},
      // 2560 x 1440 at 200 %: the same logical screen.
      {"2560x1440 200%", {0, 0, 1280, 680}, {8, 31, 1264, 641}},
      // 2560 x 1440 at 125 % (2048 x 1152): the whole preferred size.
      {"2560x1440 125%", {0, 0, 2048, 1112}, {306 + 8, 86 + 31, 1420, 900}},
      // A second screen right of the first, taskbar on its left edge.
      {"second screen", {1920 + 48, 0, 1872, 1080}, {1920 + 48 + 218 + 8, 70 + 31, 1420, 900}},
      // 1366 x 768 at 125 % (1093 x 574): as wide as fits, the minimum
      // height from the top, caption on the screen.
      {"1366x768 125%", {0, 0, 1093, 574}, {8, 31, 1077, 600}},
      // Narrower than the minimum too: centred as far as it goes.
      {"1024x600 100%", {0, 0, 1024, 560}, {8, 31, 1050, 600}},
      // A screen above the primary one (negative coordinates).
      {"screen above", {0, -1080, 1920, 1040}, {250, -1080 + 81, 1420, 900}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.screen);
    const QRect got = first_window_geometry(preferred, minimum, c.available, frame);
    EXPECT_EQ(got, c.expected);
    EXPECT_GE(got.width(), minimum.width());
    EXPECT_GE(got.height(), minimum.height());
    const QRect outer = got.marginsAdded(frame);
    if (c.available.width() >= minimum.width() + frame.left() + frame.right() &&
        c.available.height() >= minimum.height() + frame.top() + frame.bottom())
      EXPECT_TRUE(c.available.contains(outer)) << outer.x() << "," << outer.y();
    else
      EXPECT_TRUE(c.available.contains(outer.topLeft()));
  }
}

}  // namespace
}  // namespace kaldo
