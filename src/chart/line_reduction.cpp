#include "chart/line_reduction.h"

#include <algorithm>
#include <cstdint>

namespace kaldo {

namespace {

double reading(const Sample& s, std::size_t probe) { return *s.readings.temperature(probe); }

// The vertices of one probe's line, gathered column by column. A column
// keeps readings, not pixels: the map is monotonic, so only its ends need
// mapping. The column's last reading is kept as its sample's index and read
// only when a segment leaves from it.
class ReducedLine {
 public:
  ReducedLine(const PlotMapping& m, const std::vector<Sample>& samples, std::size_t probe,
              std::vector<LineSegment>& out)
      : m_(&m), samples_(samples.data()), probe_(probe), out_(&out) {}

  void add(double x, std::size_t i, double value) {
    if (in_column_ && x == x_) {
      extend(value, value, i);
      return;
    }
    begin(x, value, value, value, i);
  }

  // Consecutive readings that all fall into column x, without a break: the
  // indices of the first and the last, the lowest and the highest.
  void add_run(double x, std::size_t first, double lo, double hi, std::size_t last) {
    if (in_column_ && x == x_) {
      extend(lo, hi, last);
      return;
    }
    begin(x, reading(samples_[first], probe_), lo, hi, last);
  }

  // `outage`: the line ends at an outage, not at an absent or invalid reading
  // nor at the end of the window.
  void end_line(bool outage = false) {
    if (in_column_) {
      end_column();
      const double y = m_->y(lo_);
      if (one_column_ && (after_outage_ || outage) && m_->y(hi_) == y)
        out_->push_back(point_mark(x_, y));
    }
    in_column_ = false;
    after_outage_ = outage;
  }

 private:
  void extend(double lo, double hi, std::size_t last) {
    lo_ = std::min(lo_, lo);
    hi_ = std::max(hi_, hi);
    last_ = last;
  }

  void begin(double x, double first, double lo, double hi, std::size_t last) {
    if (in_column_) {
      end_column();
      out_->push_back({x_, m_->y(reading(samples_[last_], probe_)), x, m_->y(first)});
    }
    one_column_ = !in_column_;
    in_column_ = true;
    x_ = x;
    lo_ = lo;
    hi_ = hi;
    last_ = last;
  }

  void end_column() {
    if (lo_ < hi_) out_->push_back({x_, m_->y(hi_), x_, m_->y(lo_)});
  }

  const PlotMapping* m_;
  const Sample* samples_;
  std::size_t probe_;
  std::vector<LineSegment>* out_;
  bool in_column_ = false;
  bool one_column_ = false;    // the line so far lies in one column
  bool after_outage_ = false;  // the line began after an outage
  double x_ = 0, lo_ = 0, hi_ = 0;
  std::size_t last_ = 0;
};

using Lines = std::array<ReducedLine, MAX_PROBES>;

Lines lines_for(const PlotMapping& m, const std::vector<Sample>& samples, ProbeSegments& out) {
  return {ReducedLine(m, samples, 0, out[0]), ReducedLine(m, samples, 1, out[1]),
          ReducedLine(m, samples, 2, out[2]), ReducedLine(m, samples, 3, out[3]),
          ReducedLine(m, samples, 4, out[4]), ReducedLine(m, samples, 5, out[5]),
          ReducedLine(m, samples, 6, out[6]), ReducedLine(m, samples, 7, out[7])};
}

// One probe's reading of sample i into its line.
inline void add_sample(ReducedLine& line, const Sample& s, std::size_t i, std::size_t probe,
                       double x) {
  switch (point_kind(s, probe)) {
    case PointKind::point:
      line.add(x, i, reading(s, probe));
      break;
    case PointKind::gap:
      line.end_line();
      break;
    case PointKind::skip:
      break;
  }
}

// Per probe bit: a valid reading, and an entry that breaks the line.
struct SampleMasks {
  std::uint8_t point = 0, gap = 0;
};

inline SampleMasks masks_of(const Sample& s) {
  SampleMasks m;
  const std::size_t count = std::min<std::size_t>(s.readings.count(), MAX_PROBES);
  for (std::size_t p = 0; p < count; ++p) {
    if (point_kind(s, p) == PointKind::point)
      m.point |= static_cast<std::uint8_t>(1u << p);
    else
      m.gap |= static_cast<std::uint8_t>(1u << p);
  }
  return m;
}

// Folds the samples of one column into the lines: the column is split once
// into whole nodes and single samples, then each probe's line takes them in
// turn (its state stays in registers that way). Whole nodes are read from
// the index alone; only the single samples at a column's ends, and nodes an
// outage touches, are read sample by sample.
class ColumnFold {
 public:
  ColumnFold(const ChartModel& model, Lines& lines)
      : samples_(model.samples()),
        times_(model.timestamps()),
        lod_(model.lod()),
        gap_(model.gap_seconds()),
        lines_(lines) {}

  // Samples [a, b) all fall into column x; `from` is the first drawn sample,
  // whose step from the one before it does not count.
  void fold(std::size_t a, std::size_t b, double x, std::size_t from) {
    from_ = from;
    parts_.clear();
    lod_.cover(
        a, b,
        [this](std::size_t level, std::size_t node) {
          Part part;
          part.node = &lod_.node(level, node);
          part.level = static_cast<int>(level);
          part.start = node << LodIndex::bits(level);
          parts_.push_back(part);
        },
        [this](std::size_t i) {
          Part part;
          part.start = i;
          part.gap_before = gap_before(i);
          const SampleMasks m = masks_of(samples_[i]);
          part.point = m.point;
          part.gap = m.gap;
          parts_.push_back(part);
        });
    for (std::size_t p = 0; p < MAX_PROBES; ++p) {
      ReducedLine line = lines_[p];
      for (const Part& part : parts_) {
        if (part.level < 0) {
          if (part.gap_before) line.end_line(true);
          if ((part.point >> p) & 1u)
            line.add(x, part.start, reading(samples_[part.start], p));
          else if ((part.gap >> p) & 1u)
            line.end_line();
        } else {
          add_node(line, p, static_cast<std::size_t>(part.level), part.start, *part.node, x);
        }
      }
      lines_[p] = line;
    }
  }

 private:
  struct Part {
    const LodIndex::Node* node = nullptr;
    std::size_t start = 0;
    int level = -1;  // -1: a single sample
    bool gap_before = false;
    std::uint8_t point = 0, gap = 0;  // a single sample's masks
  };

  bool gap_before(std::size_t i) const { return i > from_ && times_[i] - times_[i - 1] > gap_; }

  // One probe's part of a node.
  void add_node(ReducedLine& line, std::size_t p, std::size_t level, std::size_t start,
                const LodIndex::Node& node, double x) const {
    const bool outage = node.max_step > gap_;
    const std::uint8_t flags = node.flags[p];
    if (!outage) {
      if (flags == LodIndex::HAS_POINT) {
        const LodIndex::Range& r = node.range[p];
        line.add_run(x, start, r.lo, r.hi, start + LodIndex::node_size(level) - 1);
        return;
      }
      if (!(flags & LodIndex::HAS_POINT)) {
        if (flags & LodIndex::HAS_BREAK) line.end_line();
        return;
      }
    }
    // Breaks or absent entries among readings, or an outage somewhere in or
    // just before the node: look closer.
    if (level == 0) {
      for (std::size_t i = start; i < start + LodIndex::LEAF; ++i) {
        if (outage && gap_before(i)) line.end_line(true);
        add_sample(line, samples_[i], i, p, x);
      }
      return;
    }
    const std::size_t child_size = LodIndex::node_size(level - 1);
    for (std::size_t c = start; c < start + LodIndex::node_size(level); c += child_size)
      add_node(line, p, level - 1, c, lod_.node(level - 1, c / child_size), x);
  }

  const std::vector<Sample>& samples_;
  const std::vector<double>& times_;
  const LodIndex& lod_;
  const double gap_;
  Lines& lines_;
  std::size_t from_ = 0;
  std::vector<Part> parts_;
};

// Asks ahead of their use for what the column ending near sample i reads
// first: the time value there and the samples of the leaf node around it,
// the only ones read one by one. At many samples a column they lie far
// apart in memory.
void prefetch(const ChartModel& model, std::size_t i) {
#if defined(__GNUC__)
  const auto& samples = model.samples();
  const auto& times = model.timestamps();
  if (i >= samples.size()) return;
  const std::size_t from = i & ~(LodIndex::LEAF - 1);
  const std::size_t to = std::min(samples.size(), from + LodIndex::LEAF);
  const char* begin = reinterpret_cast<const char*>(samples.data() + from);
  const char* end = reinterpret_cast<const char*>(samples.data() + to);
  for (const char* p = begin; p < end; p += 64) __builtin_prefetch(p);
  __builtin_prefetch(times.data() + i);
#else
  (void)model;
  (void)i;
#endif
}

std::size_t first_not_before(const std::vector<double>& ts, std::size_t first, std::size_t last,
                             double x) {
  return static_cast<std::size_t>(std::lower_bound(ts.begin() + static_cast<std::ptrdiff_t>(first),
                                                   ts.begin() + static_cast<std::ptrdiff_t>(last),
                                                   x) -
                                  ts.begin());
}

std::size_t first_after(const std::vector<double>& ts, std::size_t first, std::size_t last,
                        double x) {
  return static_cast<std::size_t>(std::upper_bound(ts.begin() + static_cast<std::ptrdiff_t>(first),
                                                   ts.begin() + static_cast<std::ptrdiff_t>(last),
                                                   x) -
                                  ts.begin());
}

}  // namespace

void reduced_probe_lines_walking(const ChartModel& model, std::size_t first, std::size_t last,
                                 const PlotMapping& m, ProbeSegments& out) {
  const auto& samples = model.samples();
  const auto& times = model.timestamps();
  last = std::min(last, samples.size());
  Lines lines = lines_for(m, samples, out);
  bool before_inside = false;
  for (std::size_t i = first; i < last; ++i) {
    const double t = times[i];
    const bool inside = t >= m.x0 && t <= m.x1;
    // Outages count between samples inside the window only.
    if (i > first && inside && before_inside && model.gap_before(i)) {
      for (auto& line : lines) line.end_line(true);
    }
    before_inside = inside;
    const double x = inside ? m.x(t) : 0;
    for (std::size_t p = 0; p < MAX_PROBES; ++p) {
      switch (point_kind(samples[i], p)) {
        case PointKind::skip:
          break;
        case PointKind::gap:
          lines[p].end_line();
          break;
        case PointKind::point:
          if (inside) lines[p].add(x, i, reading(samples[i], p));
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
  const auto& times = model.timestamps();
  last = std::min(last, times.size());
  first = std::min(first, last);
  // Only samples inside the window are drawn.
  const std::size_t s = first_not_before(times, first, last, m.x0);
  const std::size_t e = std::max(s, first_after(times, first, last, m.x1));
  Lines lines = lines_for(m, model.samples(), out);
  ColumnFold fold(model, lines);
  const auto in_column = [&](std::size_t i, double column) { return m.column(times[i]) <= column; };
  std::size_t a = s, width = 1;
  while (a < e) {
    const double column = m.column(times[a]);
    // The first sample of a later column. Columns mostly hold as many
    // samples as the one before: look there first, then gallop outwards.
    std::size_t lo = a, hi = std::min(e, a + width);
    if (hi < e && in_column(hi, column)) {
      std::size_t step = 1;
      lo = hi;
      while (true) {
        hi = lo + step > e ? e : lo + step;
        if (hi == e || !in_column(hi, column)) break;
        lo = hi;
        step *= 2;
      }
    } else {
      std::size_t step = 1;
      while (hi - lo > 1) {
        const std::size_t probe = hi - std::min(step, hi - lo - 1);
        if (in_column(probe, column)) {
          lo = probe;
          break;
        }
        hi = probe;
        step *= 2;
      }
    }
    while (hi - lo > 1) {
      const std::size_t mid = lo + (hi - lo) / 2;
      if (in_column(mid, column))
        lo = mid;
      else
        hi = mid;
    }
    width = hi - a;
    prefetch(model, hi + 2 * width);
    fold.fold(a, hi, m.x_of(column), s);
    a = hi;
  }
  for (auto& line : lines) line.end_line();
}

}  // namespace kaldo
