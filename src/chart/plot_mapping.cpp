#include "chart/plot_mapping.h"

namespace kaldo {

PlotMapping::PlotMapping(double x0_, double x1_, double left, double right, double y0, double y1,
                         double bottom, double top, double snap, double pixel_ratio)
    : x0(x0_),
      x1(x1_),
      left_units_(left),
      width_units_(right - left),
      left_(left * pixel_ratio),
      kx_(0),
      snap_(snap),
      unit_(1 / pixel_ratio),
      bottom_(bottom),
      y0_(y0),
      ky_(0) {
  // Coefficients once, not a division per reading.
  if (x1 != x0)
    kx_ = (right - left) * pixel_ratio / (x1 - x0);
  else
    left_ = (left + right) / 2 * pixel_ratio;
  if (y1 != y0)
    ky_ = (top - bottom) / (y1 - y0);
  else
    bottom_ = (bottom + top) / 2;
}

}  // namespace kaldo
