// The chart's one mapping between time values and readings and the plot's
// pixels: the probe lines, the threshold lines, the cursor and the mouse all
// use it, so that they can never disagree.
//
// Linear on both axes. For the probe lines, x is also snapped to a column of
// device pixels (pixel_ratio of them to a unit), placed `snap` off the whole
// pixel so that a line's edges fall between pixel centres.
#pragma once

#include <cmath>

namespace kaldo {

class PlotMapping {
 public:
  PlotMapping() = default;
  PlotMapping(double x0, double x1, double left, double right, double y0, double y1, double bottom,
              double top, double snap = 0, double pixel_ratio = 1);

  // The device column of time t.
  double column(double t) const {
    const double v = left_ + (t - x0) * kx_ - snap_;
    // Rounds to the nearest whole number (ties to even) in two additions,
    // without a library call: this runs for every reading in the window.
    constexpr double MAGIC = 6755399441055744.0;  // 1.5 * 2^52
    return std::abs(v) < 1e15 ? (v + MAGIC) - MAGIC + snap_ : v;
  }
  double x_of(double column) const { return column * unit_; }
  // Snapped to the column: where a probe line's vertex for t goes.
  double x(double t) const { return x_of(column(t)); }
  double y(double value) const { return bottom_ + (value - y0_) * ky_; }

  // Unsnapped, in units: the cursor line and the mouse.
  double x_exact(double t) const {
    return x1 == x0 ? left_units_ + width_units_ / 2
                    : left_units_ + (t - x0) * width_units_ / (x1 - x0);
  }
  // The time at x (units); the inverse of x_exact.
  double time_at(double x) const {
    return width_units_ == 0 ? x0 : x0 + (x - left_units_) * (x1 - x0) / width_units_;
  }
  // Seconds per unit of x.
  double seconds_per_unit() const { return width_units_ == 0 ? 0 : (x1 - x0) / width_units_; }

  double x0 = 0, x1 = 1;  // the time window

 private:
  double left_units_ = 0, width_units_ = 1;
  double left_ = 0, kx_ = 1, snap_ = 0, unit_ = 1, bottom_ = 0, y0_ = 0, ky_ = 1;
};

}  // namespace kaldo
