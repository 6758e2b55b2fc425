#include "chart/gui/line_raster.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <QPen>
#include <random>

namespace kaldo {
namespace {

constexpr QRgb WHITE = 0xffffffff;
constexpr QRgb RED = 0xffd92929;

QImage blank(double dpr = 1) {
  QImage image(QSize(400, 300) * dpr, QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(dpr);
  image.fill(WHITE);
  return image;
}

int painted(const QImage& image) {
  int n = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) n += image.pixel(x, y) != WHITE;
  return n;
}

// Vertical pieces that meet end to end, in any order and direction, cover
// what one piece from the lowest to the highest point covers.
TEST(LineRaster, VerticalPiecesJoinIntoOneStretch) {
  std::mt19937 rng(1);
  std::uniform_real_distribution<double> y(-20, 320);
  for (double dpr : {1.0, 1.5, 2.0}) {
    for (int k = 0; k < 200; ++k) {
      const double x = 100 + std::floor(k / 2.0) / dpr;
      const double width = std::max(1.0, std::round(2 * dpr));
      std::vector<double> ys(2 + k % 6);
      for (double& v : ys) v = y(rng);
      QImage pieces = blank(dpr), whole = blank(dpr);
      LineRaster a(pieces, width), b(whole, width);
      for (std::size_t i = 1; i < ys.size(); ++i) a.draw(QLineF(x, ys[i - 1], x, ys[i]), RED);
      const auto [lo, hi] = std::minmax_element(ys.begin(), ys.end());
      b.draw(QLineF(x, *hi, x, *lo), RED);
      ASSERT_EQ(pieces, whole) << dpr << " " << k;
    }
  }
}

// The lines look as QPainter draws them (2 pixels, flat caps, no
// smoothing): they differ at most in a few edge pixels.
TEST(LineRaster, DrawsWhatQPainterDraws) {
  std::mt19937 rng(2);
  std::uniform_real_distribution<double> x(0, 400), y(0, 300), step(-40, 40);
  const int dxs[] = {0, 1, 2, 5, 40};
  int differing = 0, total = 0;
  for (int k = 0; k < 2000; ++k) {
    const double x0 = x(rng), y0 = y(rng);
    const QLineF line(x0, y0, x0 + dxs[k % 5] * (k % 2 ? 1 : -1), y0 + step(rng));
    QImage mine = blank(), theirs = blank();
    LineRaster(mine, 2).draw(line, RED);
    QPainter p(&theirs);
    p.setPen(QPen(QColor::fromRgb(RED), 2, Qt::SolidLine, Qt::FlatCap, Qt::BevelJoin));
    p.drawLine(line);
    p.end();
    for (int row = 0; row < 300; ++row)
      for (int col = 0; col < 400; ++col) {
        differing += mine.pixel(col, row) != theirs.pixel(col, row);
        total += theirs.pixel(col, row) != WHITE;
      }
  }
  EXPECT_LT(differing, total / 50) << differing << " of " << total;
}

TEST(LineRaster, NothingOutsideTheImageAndNothingForAPoint) {
  QImage image = blank();
  LineRaster r(image, 2);
  const QLineF lines[] = {{-50, -50, -10, -20}, {500, 10, 900, 20}, {100, 400, 100, 900},
                          {50, 50, 50, 50},     {qQNaN(), 1, 2, 3}, {1e300, -10, -1e300, -20}};
  for (const auto& line : lines) r.draw(line, RED);
  EXPECT_EQ(painted(image), 0);
  r.draw(QLineF(-100, 150, 500, 150), RED);  // across the whole width
  EXPECT_EQ(painted(image), 2 * 400);
}

// A segment reaching far beyond the image paints what its part inside does.
TEST(LineRaster, FarEndsDrawThePartInsideTheImage) {
  const QLineF far[] = {{-1e12, 150, 1e12, 150},
                        {1e300, 0, -1e300, 10},
                        {-1e9, -1e9, 1e9, 1e9},
                        {100, -1e15, 100, 1e15}};
  const QLineF near[] = {
      {-10, 150, 410, 150}, {410, 5, -10, 5}, {-10, -10, 310, 310}, {100, -10, 100, 310}};
  for (std::size_t i = 0; i < std::size(far); ++i) {
    QImage a = blank(), b = blank();
    LineRaster(a, 2).draw(far[i], RED);
    LineRaster(b, 2).draw(near[i], RED);
    EXPECT_GT(painted(b), 0) << i;
    EXPECT_TRUE(a == b) << "line " << i << ": " << painted(a) << " pixels, " << painted(b)
                        << " inside";
  }
}

}  // namespace
}  // namespace kaldo
