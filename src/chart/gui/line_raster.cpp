#include "chart/gui/line_raster.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace kaldo {

namespace {

// The first whole number at or above a, for |a| below 2^31 (every caller
// holds its values well inside that): std::ceil is a library call on plain
// x86-64, and this runs for every row of every segment.
inline int ceil_int(double a) {
  const int i = static_cast<int>(a);  // towards zero
  return i + (static_cast<double>(i) < a);
}

// The first pixel whose centre lies at or after a.
inline int first_centre(double a) { return ceil_int(a - 0.5); }

}  // namespace

LineRaster::LineRaster(QImage& image, double device_width) : half_(device_width / 2) {
  const auto format = image.format();
  if (format != QImage::Format_ARGB32_Premultiplied && format != QImage::Format_RGB32 &&
      format != QImage::Format_ARGB32)
    return;
  bits_ = image.bits();
  stride_ = image.bytesPerLine();
  width_ = image.width();
  height_ = image.height();
  scale_ = image.devicePixelRatio();
  // Far enough outside the image that no pixel of it lies within half a
  // line width of a point beyond, near enough that rows and columns fit an int.
  margin_ = half_ + 2;
}

inline void LineRaster::fill(int row, int from, int to, QRgb color) {
  auto* line = reinterpret_cast<QRgb*>(bits_ + row * stride_);
  for (int i = from; i < to; ++i) line[i] = color;
}

// Most rows of a segment are a few pixels: written without a branch per
// pixel where the row has room for four.
inline void LineRaster::fill_short(int row, int from, int to, QRgb color) {
  const int n = to - from;
  if (n <= 0) return;
  auto* p = reinterpret_cast<QRgb*>(bits_ + row * stride_) + from;
  if (n <= 4 && from + 4 <= width_) {
    p[0] = color;
    p[1] = n > 1 ? color : p[1];
    p[2] = n > 2 ? color : p[2];
    p[3] = n > 3 ? color : p[3];
    return;
  }
  for (int i = 0; i < n; ++i) p[i] = color;
}

void LineRaster::vertical(double x, double y0, double y1, QRgb color) {
  // Rows whose centres lie in [y0, y1), columns in [x - half, x + half).
  const double top = -margin_, bottom = height_ + margin_;
  const int from = std::max(0, first_centre(std::clamp(y0, top, bottom)));
  const int to = std::min(height_, first_centre(std::clamp(y1, top, bottom)));
  const int left = std::max(0, first_centre(x - half_));
  const int right = std::min(width_, first_centre(x + half_));
  if (left >= right) return;
  for (int row = from; row < to; ++row) fill(row, left, right, color);
}

bool LineRaster::clip(double& x0, double& y0, double& x1, double& y1) const {
  // Cohen-Sutherland against the image grown by the margin, in coordinates
  // rather than in a parameter along the line, so that a point 1e300 away
  // still gives the crossing near the image exactly enough.
  enum : int { LEFT = 1, RIGHT = 2, ABOVE = 4, BELOW = 8 };
  const double lo = -margin_, wx = width_ + margin_, wy = height_ + margin_;
  const auto code = [&](double x, double y) {
    return (x < lo ? LEFT : x > wx ? RIGHT : 0) | (y < lo ? ABOVE : y > wy ? BELOW : 0);
  };
  for (int k = 0; k < 8; ++k) {
    const int c0 = code(x0, y0), c1 = code(x1, y1);
    if ((c0 | c1) == 0) return true;
    if ((c0 & c1) != 0) return false;
    const int c = c0 != 0 ? c0 : c1;
    double x, y;
    if (c & (ABOVE | BELOW)) {
      y = (c & ABOVE) ? lo : wy;
      x = x0 + (y - y0) * ((x1 - x0) / (y1 - y0));
    } else {
      x = (c & LEFT) ? lo : wx;
      y = y0 + (x - x0) * ((y1 - y0) / (x1 - x0));
    }
    if (!std::isfinite(x) || !std::isfinite(y)) return false;
    if (c == c0) {
      x0 = x;
      y0 = y;
    } else {
      x1 = x;
      y1 = y;
    }
  }
  return false;
}

void LineRaster::draw(const QLineF& line, QRgb color) {
  double x0 = line.x1() * scale_, y0 = line.y1() * scale_;
  double x1 = line.x2() * scale_, y1 = line.y2() * scale_;
  if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1)) return;
  // One orientation for every segment: downwards, or rightwards when level.
  if (y0 > y1 || (y0 == y1 && x0 > x1)) {
    std::swap(x0, x1);
    std::swap(y0, y1);
  }
  if (x0 == x1) {
    if (y0 < y1 && x0 > -margin_ && x0 < width_ + margin_) vertical(x0, y0, y1, color);
    return;
  }
  // A segment reaching far outside is cut to the part near the image, the
  // same line over the same pixels, in numbers that stay small.
  const double lo = -margin_, wx = width_ + margin_, wy = height_ + margin_;
  const auto outside = [&](double x, double y) { return x < lo || x > wx || y < lo || y > wy; };
  if (outside(x0, y0) || outside(x1, y1)) {
    if (!clip(x0, y0, x1, y1)) return;
    // Rounding may tip a nearly level piece the other way.
    if (y0 > y1 || (y0 == y1 && x0 > x1)) {
      std::swap(x0, x1);
      std::swap(y0, y1);
    }
  }
  double dx = x1 - x0;
  const double dy = y1 - y0;
  if (dx == 0) {
    if (dy > 0) vertical(x0, y0, y1, color);
    return;
  }
  // Along the segment s = (p - p0)·d in [0, |d|²); across it
  // t = (p - p0)×d in [-h, h), h = half * |d|. On the row through y the
  // first gives x between two bounds (in the order dx gives them), the
  // second (for dy > 0) x in [x0 + (y dx - h) / dy, x0 + (y dx + h) / dy).
  const double length2 = dx * dx + dy * dy;
  const double length = std::sqrt(length2);
  const double h = half_ * length;
  if (dy < 1e-12) {
    if (dx < 0) {
      std::swap(x0, x1);
      dx = -dx;
    }
    // Level (and rightwards; a rise too small to show counts as none): rows
    // whose centres lie within half the width of it, the open side above;
    // x in [x0, x1).
    const int a = std::max(0, first_centre(x0)), b = std::min(width_, first_centre(x1));
    const int to = std::min(height_, first_centre(y0 + half_) + 1);
    for (int row = std::max(0, first_centre(y0 - half_)); row < to; ++row) {
      const double t = -(row + 0.5 - y0) * dx;
      if (t >= -h && t < h) fill(row, a, b, color);
    }
    return;
  }
  // Three divisions rather than five: they cost more than a row.
  const double inv_dx = 1 / dx, inv_dy = 1 / dy;
  const double along = -dy * inv_dx, along_end = length2 * inv_dx;
  const double across = dx * inv_dy, across_h = h * inv_dy;
  // The rectangle's corners lie at most half the width times |dx| / |d|
  // above y0 and below y1.
  const double reach = half_ * std::abs(dx) / length + 1e-9;
  const int from = std::max(0, first_centre(y0 - reach));
  const int to = std::min(height_, first_centre(y1 + reach) + 1);
  const bool leftward = dx < 0;
  for (int row = from; row < to; ++row) {
    const double yc = row + 0.5 - y0;
    const double s0 = x0 + yc * along, s1 = s0 + along_end;
    const double c = x0 + yc * across;
    const double xl = std::max(std::max(leftward ? s1 : s0, c - across_h), lo);
    const double xr = std::min(std::min(leftward ? s0 : s1, c + across_h), wx);
    const int a = std::max(0, first_centre(xl));
    const int b = std::min(width_, first_centre(xr));
    fill_short(row, a, b, color);
  }
}

}  // namespace kaldo
