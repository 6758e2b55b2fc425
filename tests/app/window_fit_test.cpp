// The first window geometry on the screens people have: never beyond the
// free area, 1420 x 900 where it fits, never below the minimum.
#include "app/window_fit.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>

#include "app_fixture.h"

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

// The place the window closed at, on the screens of the next start.
TEST(WindowFit, TheSavedGeometryComesBackWhereItStillFits) {
  const QSize minimum(1050, 600);
  const QRect laptop(0, 0, 1366, 728), monitor(1366, 0, 1920, 1040);
  struct Case {
    const char* what;
    QRect saved;
    QList<QRect> screens;
    std::optional<QRect> expected;
  };
  const Case cases[] = {
      {"as it was", {100, 80, 1100, 620}, {laptop}, QRect(100, 80, 1100, 620)},
      {"on the second screen",
       {1500, 100, 1420, 900},
       {laptop, monitor},
       QRect(1500, 100, 1420, 900)},
      // Its monitor is gone: the first geometry is taken instead.
      {"monitor unplugged", {1500, 100, 1420, 900}, {laptop}, std::nullopt},
      // Larger than the screen now (another scale): cut to its room, whole on it.
      {"screen got smaller", {200, 100, 1420, 900}, {laptop}, QRect(8, 31, 1350, 689)},
      // Partly off the right edge: moved back whole.
      {"off the edge", {900, 50, 1100, 620}, {laptop}, QRect(258, 50, 1100, 620)},
      // Below the minimum (an older, smaller minimum): the minimum.
      {"too small", {50, 60, 800, 400}, {laptop}, QRect(50, 60, 1050, 600)},
      {"no size", {50, 60, 0, 0}, {laptop}, std::nullopt},
      // Across both screens: onto the one with more of its caption.
      {"across two screens",
       {1000, 100, 1420, 900},
       {laptop, monitor},
       QRect(1374, 100, 1420, 900)},
      // Only a sliver of the caption left on the screen.
      {"a sliver left", {1300, 100, 1100, 620}, {laptop}, std::nullopt},
      // Caption above every screen.
      {"caption off screen", {100, -300, 1100, 620}, {laptop}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Counted as the window's frame: caption 31 px, borders 8 px.
    const auto got = restored_window_geometry(c.saved, minimum, c.screens);
    ASSERT_EQ(got.has_value(), c.expected.has_value());
    if (got)
      EXPECT_EQ(*got, *c.expected)
          << got->x() << "," << got->y() << " " << got->width() << "x" << got->height();
  }
}

}  // namespace

namespace testing {
namespace {

bool on_a_screen(QPoint point) {
  for (const QScreen* screen : QGuiApplication::screens())
    if (screen->availableGeometry().contains(point)) return true;
  return false;
}

// Closed, the window leaves its place in the settings; the next one opens
// there (maximised again), or where it fits when that place is gone.
TEST_F(AppTest, TheWindowKeepsItsPlaceForTheNextStart) {
  QRect closed_at;
  {
    auto w = make_window();
    w->show();
    w->setGeometry(QRect(w->geometry().topLeft() + QPoint(7, 5), QSize(1111, 633)));
    QCoreApplication::processEvents();
    closed_at = w->geometry();
    w->close();
  }
  const std::optional<WindowGeometry> kept = load_settings().window;
  ASSERT_TRUE(kept.has_value());
  EXPECT_EQ(*kept, (WindowGeometry{closed_at.x(), closed_at.y(), closed_at.width(),
                                   closed_at.height(), false}));

  struct Case {
    const char* what;
    WindowGeometry saved;
  };
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  const Case cases[] = {
      {"maximised", {screen.x() + 20, screen.y() + 40, 1100, 620, true}},
      {"its monitor gone", {50000, 100, 1100, 620, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AppSettings settings = load_settings();
    settings.window = c.saved;
    save_settings(settings);
    auto w = make_window();
    EXPECT_EQ(w->isMaximized(), c.saved.maximized);
    EXPECT_TRUE(on_a_screen(w->geometry().topLeft())) << w->geometry().x();
    EXPECT_GE(w->width(), w->minimumWidth());
  }
  // A window that never showed leaves the place as it was.
  AppSettings settings = load_settings();
  settings.window = WindowGeometry{1, 2, 1100, 620, false};
  save_settings(settings);
  make_window().reset();
  EXPECT_EQ(load_settings().window, settings.window);
}

}  // namespace
}  // namespace testing
}  // namespace kaldo
