#include "chart/gui/probe_lines.h"

#include <algorithm>
#include <cmath>
#include <tuple>

namespace kaldo {

LineMapping::LineMapping(double x0_, double x1_, double left, double right, double y0, double y1,
                         double bottom, double top, double snap, double pixel_ratio)
    : x0(x0_),
      x1(x1_),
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

std::pair<double, double> LineMapping::column_times(double column) const {
  if (!(kx_ > 0)) return {0, 0};
  // A thousandth of a pixel from either edge: far more than the rounding
  // error of column(), so every time inside lands on this column.
  constexpr double margin = 1e-3;
  const double v = column - snap_ - left_;
  return {x0 + (v - 0.5 + margin) / kx_, x0 + (v + 0.5 - margin) / kx_};
}

std::vector<QPolygonF> probe_polylines(std::span<const Sample> visible,
                                       std::span<const double> times, std::size_t probe,
                                       const LineMapping& m) {
  std::vector<QPolygonF> lines;
  QPolygonF points;
  for (std::size_t i = 0; i < visible.size(); ++i) {
    const Sample& s = visible[i];
    switch (point_kind(s, probe)) {
      case PointKind::skip:
        continue;
      case PointKind::gap:
        if (points.size() >= 2) lines.push_back(points);
        points.clear();
        continue;
      case PointKind::point:
        break;
    }
    const double t = times[i];
    if (t < m.x0 || t > m.x1) continue;
    points.append(QPointF(m.x(t), m.y(*s.readings.temperature(probe))));
  }
  if (points.size() >= 2) lines.push_back(points);
  return lines;
}

void append_segments(const std::vector<QPolygonF>& polylines, std::vector<QLineF>& out) {
  for (const auto& line : polylines) {
    for (qsizetype i = 1; i < line.size(); ++i) out.emplace_back(line[i - 1], line[i]);
  }
}

namespace {

// Vertices of one line, gathered column by column. A column keeps readings,
// not pixels: the map is monotonic, so only its ends need mapping.
class ReducedLine {
 public:
  ReducedLine(const LineMapping& m, std::vector<QLineF>& out) : m_(m), out_(out) {}

  void add(double x, double value) {
    if (in_column_ && x == x_) {
      lo_ = std::min(lo_, value);
      hi_ = std::max(hi_, value);
      last_ = value;
      return;
    }
    if (in_column_) {
      end_column();
      out_.emplace_back(QPointF(x_, m_.y(last_)), QPointF(x, m_.y(value)));
    }
    in_column_ = true;
    x_ = x;
    lo_ = hi_ = last_ = value;
  }

  void end_line() {
    if (in_column_) end_column();
    in_column_ = false;
  }

 private:
  void end_column() {
    if (lo_ < hi_) out_.emplace_back(QPointF(x_, m_.y(hi_)), QPointF(x_, m_.y(lo_)));
  }

  const LineMapping& m_;
  std::vector<QLineF>& out_;
  bool in_column_ = false;
  double x_ = 0, lo_ = 0, hi_ = 0, last_ = 0;
};

}  // namespace

void probe_segments_reduced(const ProbeSeries& series, std::span<const double> times,
                            std::size_t first, std::size_t last, const LineMapping& mapping,
                            std::vector<QLineF>& out) {
  const LineMapping m = mapping;  // a local copy stays in registers
  ReducedLine line(m, out);
  last = std::min({last, times.size(), series.kind.size()});
  // Readings mostly arrive many to a column in rising time: those whose time
  // lies inside the current column's time range skip the mapping.
  double column = 0, x = 0, column_lo = 0, column_hi = 0;
  for (std::size_t i = first; i < last; ++i) {
    switch (series.kind[i]) {
      case PointKind::skip:
        continue;
      case PointKind::gap:
        line.end_line();
        continue;
      case PointKind::point:
        break;
    }
    const double t = times[i];
    if (t < m.x0 || t > m.x1) continue;
    if (!(t >= column_lo && t < column_hi)) {
      column = m.column(t);
      x = m.x_of(column);
      std::tie(column_lo, column_hi) = m.column_times(column);
    }
    line.add(x, series.value[i]);
  }
  line.end_line();
}

}  // namespace kaldo
