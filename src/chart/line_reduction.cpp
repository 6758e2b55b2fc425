#include "chart/line_reduction.h"

#include <algorithm>

namespace kaldo {

namespace {

// The vertices of one line, gathered column by column. A column keeps
// readings, not pixels: the map is monotonic, so only its ends need mapping.
class ReducedLine {
 public:
  ReducedLine(const PlotMapping& m, std::vector<LineSegment>& out) : m_(&m), out_(&out) {}

  void add(double x, double value) { add_run(x, value, value, value, value); }

  // Consecutive readings that all fall into column x, without a break.
  void add_run(double x, double first, double lo, double hi, double last) {
    if (in_column_ && x == x_) {
      lo_ = std::min(lo_, lo);
      hi_ = std::max(hi_, hi);
      last_ = last;
      return;
    }
    if (in_column_) {
      end_column();
      out_->push_back({x_, m_->y(last_), x, m_->y(first)});
    }
    in_column_ = true;
    x_ = x;
    lo_ = lo;
    hi_ = hi;
    last_ = last;
  }

  void end_line() {
    if (in_column_) end_column();
    in_column_ = false;
  }

 private:
  void end_column() {
    if (lo_ < hi_) out_->push_back({x_, m_->y(hi_), x_, m_->y(lo_)});
  }

  const PlotMapping* m_;
  std::vector<LineSegment>* out_;
  bool in_column_ = false;
  double x_ = 0, lo_ = 0, hi_ = 0, last_ = 0;
};

using Lines = std::array<ReducedLine, MAX_PROBES>;

Lines lines_for(const PlotMapping& m, ProbeSegments& out) {
  return {ReducedLine(m, out[0]), ReducedLine(m, out[1]), ReducedLine(m, out[2]),
          ReducedLine(m, out[3]), ReducedLine(m, out[4]), ReducedLine(m, out[5]),
          ReducedLine(m, out[6]), ReducedLine(m, out[7])};
}

double reading(const Sample& s, std::size_t probe) { return *s.readings.temperature(probe); }

// Folds whole nodes and single samples of one column into the lines.
class ColumnFold {
 public:
  ColumnFold(const ChartModel& model, Lines& lines)
      : samples_(model.samples()),
        times_(model._timestamps()),
        lod_(model.lod()),
        gap_(model.gap_seconds()),
        lines_(lines) {}

  // Samples [a, b) all fall into column x; `from` is the first drawn sample,
  // whose step from the one before it does not count.
  void fold(std::size_t a, std::size_t b, double x, std::size_t from) {
    x_ = x;
    from_ = from;
    lod_.cover(
        a, b, [this](std::size_t level, std::size_t node) { all_node(level, node); },
        [this](std::size_t i) { all_sample(i); });
  }

 private:
  bool gap_before(std::size_t i) const { return i > from_ && times_[i] - times_[i - 1] > gap_; }

  void all_sample(std::size_t i) {
    if (gap_before(i)) {
      for (auto& line : lines_) line.end_line();
    }
    for (std::size_t p = 0; p < MAX_PROBES; ++p) sample(p, i);
  }

  void sample(std::size_t p, std::size_t i) {
    switch (point_kind(samples_[i], p)) {
      case PointKind::point:
        lines_[p].add(x_, reading(samples_[i], p));
        break;
      case PointKind::gap:
        lines_[p].end_line();
        break;
      case PointKind::skip:
        break;
    }
  }

  void all_node(std::size_t level, std::size_t node) {
    const std::size_t start = node * lod_.node_size(level);
    if (gap_before(start)) {
      for (auto& line : lines_) line.end_line();
    }
    const bool inner_gap = lod_.max_step(level, node) > gap_;
    for (std::size_t p = 0; p < MAX_PROBES; ++p) probe_node(p, level, node, inner_gap);
  }

  // One probe's part of a node whose first step has been seen to.
  void probe_node(std::size_t p, std::size_t level, std::size_t node, bool inner_gap) {
    const std::uint8_t flags = lod_.flags(level, node, p);
    if (flags == LodIndex::HAS_POINT && !inner_gap) {
      const std::size_t size = lod_.node_size(level);
      const std::size_t start = node * size;
      const LodIndex::Range& r = lod_.range(level, node, p);
      lines_[p].add_run(x_, reading(samples_[start], p), r.lo, r.hi,
                        reading(samples_[start + size - 1], p));
      return;
    }
    if (!(flags & LodIndex::HAS_POINT)) {
      if ((flags & LodIndex::HAS_BREAK) || inner_gap) lines_[p].end_line();
      return;
    }
    // Breaks or absent entries among readings: look closer.
    const std::size_t size = lod_.node_size(level);
    const std::size_t start = node * size;
    if (level == 0) {
      for (std::size_t i = start; i < start + size; ++i) {
        if (i > start && gap_before(i)) lines_[p].end_line();
        sample(p, i);
      }
      return;
    }
    const std::size_t child_size = lod_.node_size(level - 1);
    for (std::size_t c = start / child_size; c < (start + size) / child_size; ++c) {
      if (c * child_size > start && gap_before(c * child_size)) lines_[p].end_line();
      probe_node(p, level - 1, c, lod_.max_step(level - 1, c) > gap_);
    }
  }

  const std::vector<Sample>& samples_;
  const std::vector<double>& times_;
  const LodIndex& lod_;
  const double gap_;
  Lines& lines_;
  double x_ = 0;
  std::size_t from_ = 0;
};

std::size_t first_not_before(const std::vector<double>& ts, std::size_t first, std::size_t last,
                             double x) {
  return static_cast<std::size_t>(
      std::lower_bound(ts.begin() + static_cast<std::ptrdiff_t>(first),
                       ts.begin() + static_cast<std::ptrdiff_t>(last), x) -
      ts.begin());
}

std::size_t first_after(const std::vector<double>& ts, std::size_t first, std::size_t last,
                        double x) {
  return static_cast<std::size_t>(
      std::upper_bound(ts.begin() + static_cast<std::ptrdiff_t>(first),
                       ts.begin() + static_cast<std::ptrdiff_t>(last), x) -
      ts.begin());
}

}  // namespace

void reduced_probe_lines_walking(const ChartModel& model, std::size_t first, std::size_t last,
                                 const PlotMapping& m, ProbeSegments& out) {
  const auto& samples = model.samples();
  const auto& times = model._timestamps();
  last = std::min(last, samples.size());
  Lines lines = lines_for(m, out);
  for (std::size_t i = first; i < last; ++i) {
    if (i > first && model._gap_before(i)) {
      for (auto& line : lines) line.end_line();
    }
    const double t = times[i];
    const bool inside = t >= m.x0 && t <= m.x1;
    const double x = inside ? m.x(t) : 0;
    for (std::size_t p = 0; p < MAX_PROBES; ++p) {
      switch (point_kind(samples[i], p)) {
        case PointKind::skip:
          break;
        case PointKind::gap:
          lines[p].end_line();
          break;
        case PointKind::point:
          if (inside) lines[p].add(x, reading(samples[i], p));
          break;
      }
    }
  }
  for (auto& line : lines) line.end_line();
}

void reduced_probe_lines(const ChartModel& model, std::size_t first, std::size_t last,
                         const PlotMapping& m, ProbeSegments& out) {
  if (!model.times_ascend()) {
    reduced_probe_lines_walking(model, first, last, m, out);
    return;
  }
  const auto& times = model._timestamps();
  last = std::min(last, times.size());
  first = std::min(first, last);
  // Only samples inside the window are drawn.
  const std::size_t s = first_not_before(times, first, last, m.x0);
  const std::size_t e = std::max(s, first_after(times, first, last, m.x1));
  Lines lines = lines_for(m, out);
  ColumnFold fold(model, lines);
  std::size_t a = s;
  while (a < e) {
    const double column = m.column(times[a]);
    // The first sample of a later column: galloping, then halving.
    std::size_t lo = a, hi = a + 1, step = 1;
    while (hi < e && m.column(times[hi]) <= column) {
      lo = hi;
      step *= 2;
      hi = std::min(e, a + step);
    }
    while (hi - lo > 1) {
      const std::size_t mid = lo + (hi - lo) / 2;
      if (m.column(times[mid]) <= column)
        lo = mid;
      else
        hi = mid;
    }
    fold.fold(a, hi, m.x_of(column), s);
    a = hi;
  }
  for (auto& line : lines) line.end_line();
}

}  // namespace kaldo
