#include "chart/gui/probe_lines.h"

#include <algorithm>
#include <cmath>

namespace kaldo {

double LineMapping::x(double t) const {
  return std::round(ChartModel::_map(t, x0, x1, left, right));
}

double LineMapping::y(double value) const { return ChartModel::_map(value, y0, y1, bottom, top); }

std::vector<QPolygonF> probe_lines_all_points(std::span<const Sample> visible,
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
    points.append(QPointF(m.x(t), m.y(*s.temperatures[probe])));
  }
  if (points.size() >= 2) lines.push_back(points);
  return lines;
}

namespace {

int sign(double d) { return (d > 0) - (d < 0); }

// Vertices of one line, gathered column by column.
class ReducedLine {
 public:
  explicit ReducedLine(std::vector<QPolygonF>& out) : out_(out) {}

  void add(double x, double y) {
    ++count_;
    if (run_ && x == x_) {
      if (y != last_) {
        const int d = sign(y - last_);
        if (first_dir_ == 0) first_dir_ = d;
        last_dir_ = d;
      }
      last_ = y;
      lo_ = std::min(lo_, y);
      hi_ = std::max(hi_, y);
      return;
    }
    flush_run();
    run_ = true;
    x_ = x;
    first_ = last_ = lo_ = hi_ = y;
    first_dir_ = last_dir_ = 0;
  }

  // Ends the line: drawn when at least two readings were gathered.
  void end() {
    flush_run();
    if (count_ >= 2) {
      // Several readings on one spot still make a line of two points.
      if (points_.size() == 1) points_.append(points_.front());
      out_.push_back(points_);
    }
    points_.clear();
    count_ = 0;
  }

 private:
  void put(double y) {
    if (!points_.isEmpty() && points_.back().y() == y && points_.back().x() == x_) return;
    points_.append(QPointF(x_, y));
  }

  // The run's pixels are its column from lo_ to hi_. Only the directions in
  // which the column is entered and left shape the joins, so those are kept.
  void flush_run() {
    if (!run_) return;
    run_ = false;
    put(first_);
    if (first_dir_ == 0) return;  // all readings equal
    double cur = first_;
    int dir = 0;
    auto go = [&](double y) {
      if (y == cur) return;
      dir = sign(y - cur);
      cur = y;
      put(y);
    };
    go(first_dir_ > 0 ? hi_ : lo_);
    go(first_dir_ > 0 ? lo_ : hi_);
    if (cur == last_ && dir == last_dir_) return;
    if (sign(last_ - cur) != last_dir_) go(last_dir_ > 0 ? lo_ : hi_);
    go(last_);
  }

  std::vector<QPolygonF>& out_;
  QPolygonF points_;
  std::size_t count_ = 0;
  bool run_ = false;
  double x_ = 0, first_ = 0, last_ = 0, lo_ = 0, hi_ = 0;
  int first_dir_ = 0, last_dir_ = 0;
};

}  // namespace

void probe_lines_reduced(const ProbeSeries& series, std::span<const double> times,
                         std::size_t first, std::size_t last, const LineMapping& m,
                         std::vector<QPolygonF>& out) {
  ReducedLine line(out);
  last = std::min({last, times.size(), series.kind.size()});
  for (std::size_t i = first; i < last; ++i) {
    switch (series.kind[i]) {
      case PointKind::skip:
        continue;
      case PointKind::gap:
        line.end();
        continue;
      case PointKind::point:
        break;
    }
    const double t = times[i];
    if (t < m.x0 || t > m.x1) continue;
    line.add(m.x(t), m.y(series.value[i]));
  }
  line.end();
}

}  // namespace kaldo
