#include "chart/gui/line_raster.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace kaldo {

namespace {

// The first pixel whose centre lies at or after a (far values held to a
// range every image fits in).
int first_centre(double a) { return static_cast<int>(std::ceil(std::clamp(a, -1e9, 1e9) - 0.5)); }

}  // namespace

LineRaster::LineRaster(QImage& image, double device_width)
    : half_(device_width / 2) {
  const auto format = image.format();
  if (format != QImage::Format_ARGB32_Premultiplied && format != QImage::Format_RGB32 &&
      format != QImage::Format_ARGB32)
    return;
  bits_ = image.bits();
  stride_ = image.bytesPerLine();
  width_ = image.width();
  height_ = image.height();
  scale_ = image.devicePixelRatio();
}

void LineRaster::span(int row, double xl, double xr, QRgb color) {
  if (row < 0 || row >= height_ || !(xl < xr)) return;
  const int from = std::max(0, first_centre(xl));
  const int to = std::min(width_, first_centre(xr));
  auto* line = reinterpret_cast<QRgb*>(bits_ + row * stride_);
  for (int i = from; i < to; ++i) line[i] = color;
}

void LineRaster::vertical(double x, double y0, double y1, QRgb color) {
  // Rows whose centres lie in [y0, y1), columns in [x - half, x + half).
  const int from = std::max(0, first_centre(y0));
  const int to = std::min(height_, first_centre(y1));
  const int left = std::max(0, first_centre(x - half_));
  const int right = std::min(width_, first_centre(x + half_));
  for (int row = from; row < to; ++row) {
    auto* line = reinterpret_cast<QRgb*>(bits_ + row * stride_);
    for (int i = left; i < right; ++i) line[i] = color;
  }
}

void LineRaster::draw(const QLineF& line, QRgb color) {
  double x0 = line.x1() * scale_, y0 = line.y1() * scale_;
  double x1 = line.x2() * scale_, y1 = line.y2() * scale_;
  if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1))
    return;
  // One orientation for every segment: downwards, or rightwards when level.
  if (y0 > y1 || (y0 == y1 && x0 > x1)) {
    std::swap(x0, x1);
    std::swap(y0, y1);
  }
  const double dx = x1 - x0, dy = y1 - y0;
  if (dx == 0 && dy == 0) return;
  if (dx == 0) {
    vertical(x0, y0, y1, color);
    return;
  }
  // Along the segment s = (p - p0)·d in [0, |d|²); across it
  // t = (p - p0)×d in [-h, h), h = half * |d|. On the row through y the
  // first gives x between two bounds (in the order dx gives them), the
  // second (for dy > 0) x in [x0 + (y dx - h) / dy, x0 + (y dx + h) / dy).
  const double length2 = dx * dx + dy * dy;
  const double h = half_ * std::sqrt(length2);
  const double along = -dy / dx, along_end = length2 / dx;
  const double across = dy != 0 ? dx / dy : 0, across_h = dy != 0 ? h / dy : 0;
  // The rectangle's corners lie at most half the width above y0 and below y1.
  const int from = std::max(0, first_centre(y0 - half_) - 1);
  const int to = std::min(height_ - 1, first_centre(y1 + half_));
  for (int row = from; row <= to; ++row) {
    const double yc = row + 0.5 - y0;
    double xl = x0 + yc * along;
    double xr = xl + along_end;
    if (dx < 0) std::swap(xl, xr);
    if (dy == 0) {
      const double t = -yc * dx;
      if (!(t >= -h && t < h)) continue;
    } else {
      xl = std::max(xl, x0 + yc * across - across_h);
      xr = std::min(xr, x0 + yc * across + across_h);
    }
    span(row, xl, xr, color);
  }
}

}  // namespace kaldo
