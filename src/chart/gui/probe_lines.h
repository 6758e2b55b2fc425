// The polylines of one probe inside the plot box: a line is broken by every
// absent or invalid reading, and one that keeps fewer than two points is not
// drawn. Vertex x positions are whole pixels.
#pragma once

#include <QPolygonF>
#include <cstddef>
#include <span>
#include <vector>

#include "chart/chart_model.h"

namespace kaldo {

// Time window and value range mapped onto the plot box.
struct LineMapping {
  double x0, x1, left, right;  // time values -> pixels
  double y0, y1, bottom, top;  // degrees -> pixels

  double x(double t) const;
  double y(double value) const;
};

// Every visible reading becomes a vertex, walking the samples themselves.
std::vector<QPolygonF> probe_lines_all_points(std::span<const Sample> visible,
                                              std::span<const double> times, std::size_t probe,
                                              const LineMapping& m);

// The same lines from the probe's flat series [first, last), with each run of
// vertices in one pixel column cut down to at most five that cover the same
// pixels: the column's first and last vertex, its lowest and highest, entered
// and left in the same directions as the full run. Cost follows the number of
// columns, not the number of readings.
void probe_lines_reduced(const ProbeSeries& series, std::span<const double> times,
                         std::size_t first, std::size_t last, const LineMapping& m,
                         std::vector<QPolygonF>& out);

}  // namespace kaldo
