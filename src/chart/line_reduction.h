// The probe lines of a chart window as straight segments, reduced per pixel
// column. A line is broken by every absent or invalid reading and by every
// outage (chart_model.h). A line of fewer than two points leaves no mark,
// except where an outage bounds it: one answer inside an outage is drawn as
// a short dash, so that a reading taken is never missing from the chart.
// Only samples inside the window take part, and only steps between them
// count as outages.
//
// All segments of one line inside one pixel column cover one vertical
// stretch from its lowest to its highest vertex, so each column gives at
// most that stretch and the segment that enters it: the same pixels as
// every segment between consecutive readings, in a number of segments that
// grows with the plot's width, not with the number of readings. Whole runs
// of readings come from the levels of detail, so a window costs about the
// same whatever the number of samples behind it.
#pragma once

#include <array>
#include <cstddef>
#include <vector>

#include "chart/chart_model.h"
#include "chart/plot_mapping.h"

namespace kaldo {

// A straight piece of a probe line, in the plot's units.
struct LineSegment {
  double x1, y1, x2, y2;
  friend bool operator==(const LineSegment&, const LineSegment&) = default;
};

using ProbeSegments = std::array<std::vector<LineSegment>, MAX_PROBES>;

// The dash that marks a line of one point at (x, y): six units long.
inline LineSegment point_mark(double x, double y) { return {x - 3, y, x + 3, y}; }

// The reduced lines of every probe over samples [first, last) of the model's
// list (the visible range), appended to out.
void reduced_probe_lines(const ChartModel& model, std::size_t first, std::size_t last,
                         const PlotMapping& m, ProbeSegments& out);

// The same segments, walking every sample without the levels of detail: the
// way for a list whose times do not ascend, and a reference for tests.
void reduced_probe_lines_walking(const ChartModel& model, std::size_t first, std::size_t last,
                                 const PlotMapping& m, ProbeSegments& out);

}  // namespace kaldo
