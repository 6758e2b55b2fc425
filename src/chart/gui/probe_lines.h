// The probe lines of a chart window for QPainter. The plain way: every
// visible reading becomes a vertex, walking the samples themselves, one
// polyline per unbroken line (one of a single vertex for a lone reading
// that an outage bounds) (broken by absent or invalid readings and by
// outages, as in line_reduction.h). It is the reference for the reduced
// lines, which must give the same pixels.
//
// Lines are drawn as separate flat-capped segments: that is the raster
// engine's fast path for thick lines, while a joined polyline of width 2 goes
// through the general stroker, which is far too slow for a day of samples.
#pragma once

#include <QLineF>
#include <QPolygonF>
#include <cstddef>
#include <span>
#include <vector>

#include "chart/line_reduction.h"
#include "chart/plot_mapping.h"

namespace kaldo {

// times[i] is the time value of visible[i]; a step longer than gap_seconds
// between two consecutive samples breaks the line.
std::vector<QPolygonF> probe_polylines(std::span<const Sample> visible,
                                       std::span<const double> times, std::size_t probe,
                                       const PlotMapping& m,
                                       double gap_seconds = ChartModel::NO_GAPS);

// Whether all vertices of a polyline are one point: it is drawn as
// point_mark_line (line_reduction.h) instead.
bool is_one_point(const QPolygonF& line);
QLineF point_mark_line(const QPointF& at);

// The segments between consecutive vertices of those polylines, and the
// mark of each that is one point.
void append_segments(const std::vector<QPolygonF>& polylines, std::vector<QLineF>& out);

// Reduced segments as QPainter takes them.
void append_segments(const std::vector<LineSegment>& segments, std::vector<QLineF>& out);

}  // namespace kaldo
