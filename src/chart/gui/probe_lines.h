// The lines of one probe inside the plot box. A line is broken by every
// absent or invalid reading and by every step between samples longer than
// the outage threshold; one that keeps fewer than two points leaves no mark. Vertex x positions are
// snapped to pixel columns, placed so that the line's edges fall between pixel centres.
//
// Lines are drawn as separate flat-capped segments: that is the raster
// engine's fast path for thick lines, while a joined polyline of width 2 goes
// through the general stroker, which is far too slow for a day of samples.
#pragma once

#include <QLineF>
#include <QPolygonF>
#include <cmath>
#include <cstddef>
#include <span>
#include <utility>
#include <vector>

#include "chart/chart_model.h"

namespace kaldo {

// Time window and value range mapped onto the plot box, linear like
// ChartModel::_map. x is snapped to a column of device pixels (pixel_ratio
// of them to a unit): whole device pixels plus `snap`, chosen so that a
// line's edges fall between pixel centres.
class LineMapping {
 public:
  LineMapping(double x0, double x1, double left, double right, double y0, double y1, double bottom,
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
  double x(double t) const { return x_of(column(t)); }
  double y(double value) const { return bottom_ + (value - y0_) * ky_; }
  // Times [lo, hi) that certainly fall into a column returned by column(),
  // kept clear of its edges; empty when x does not grow with time.
  std::pair<double, double> column_times(double column) const;

  double x0, x1;  // the time window

 private:
  double left_, kx_, snap_, unit_, bottom_, y0_, ky_;
};

// Every visible reading becomes a vertex, walking the samples themselves: one
// polyline per unbroken line.
std::vector<QPolygonF> probe_polylines(std::span<const Sample> visible,
                                       std::span<const double> times, std::size_t probe,
                                       const LineMapping& m,
                                       double gap_seconds = ChartModel::NO_GAPS);

// The segments between consecutive vertices of those polylines.
void append_segments(const std::vector<QPolygonF>& polylines, std::vector<QLineF>& out);

// The same pixels as append_segments(probe_polylines(...)), from the probe's
// flat series [first, last): all segments inside one pixel column cover one
// vertical stretch from its lowest to its highest vertex, so each column
// gives at most that stretch and the segment that enters it. What is drawn
// grows with the plot's width, not with the number of readings, which are
// only scanned (mostly without mapping them).
void probe_segments_reduced(const ProbeSeries& series, std::span<const double> times,
                            std::size_t first, std::size_t last, const LineMapping& m,
                            std::vector<QLineF>& out, double gap_seconds = ChartModel::NO_GAPS);

}  // namespace kaldo
