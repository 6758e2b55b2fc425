#include "chart/gui/probe_lines.h"

#include <algorithm>

namespace kaldo {

std::vector<QPolygonF> probe_polylines(std::span<const Sample> visible,
                                       std::span<const double> times, std::size_t probe,
                                       const PlotMapping& m, double gap_seconds) {
  std::vector<QPolygonF> lines;
  QPolygonF points;
  bool after_outage = false;
  // A line of one point stays only where an outage bounds it (line_reduction.h).
  const auto end_line = [&](bool outage) {
    if (!points.empty() && (after_outage || outage || !is_one_point(points)))
      lines.push_back(points);
    points.clear();
    after_outage = outage;
  };
  bool before_inside = false;
  for (std::size_t i = 0; i < visible.size(); ++i) {
    const double t = times[i];
    const bool inside = t >= m.x0 && t <= m.x1;
    if (i > 0 && inside && before_inside && t - times[i - 1] > gap_seconds) end_line(true);
    before_inside = inside;
    const Sample& s = visible[i];
    switch (point_kind(s, probe)) {
      case PointKind::skip:
        continue;
      case PointKind::gap:
        end_line(false);
        continue;
      case PointKind::point:
        break;
    }
    if (!inside) continue;
    points.append(QPointF(m.x(t), m.y(*s.readings.temperature(probe))));
  }
  end_line(false);
  return lines;
}

bool is_one_point(const QPolygonF& line) {
  return std::all_of(line.begin(), line.end(), [&](const QPointF& p) { return p == line[0]; });
}

QLineF point_mark_line(const QPointF& at) {
  const LineSegment s = point_mark(at.x(), at.y());
  return {s.x1, s.y1, s.x2, s.y2};
}

void append_segments(const std::vector<QPolygonF>& polylines, std::vector<QLineF>& out) {
  for (const auto& line : polylines) {
    for (qsizetype i = 1; i < line.size(); ++i) out.emplace_back(line[i - 1], line[i]);
    if (is_one_point(line)) out.push_back(point_mark_line(line[0]));
  }
}

void append_segments(const std::vector<LineSegment>& segments, std::vector<QLineF>& out) {
  out.reserve(out.size() + segments.size());
  for (const auto& s : segments) out.emplace_back(s.x1, s.y1, s.x2, s.y2);
}

}  // namespace kaldo
