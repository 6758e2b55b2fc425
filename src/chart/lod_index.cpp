#include "chart/lod_index.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kaldo {

namespace {

constexpr double INF = std::numeric_limits<double>::infinity();

}  // namespace

void LodIndex::clear() { levels_.clear(); }

void LodIndex::add_node(Level& level) {
  level.ranges.insert(level.ranges.end(), PROBES, Range{INF, -INF});
  level.flags.insert(level.flags.end(), PROBES, 0);
  level.max_step.push_back(-INF);
}

void LodIndex::build(std::span<const Sample> samples, std::span<const double> times) {
  clear();
  const std::size_t n = std::min(samples.size(), times.size());
  while ((levels_.empty() ? FANOUT : levels_.back().size * FANOUT) <= n) {
    if (levels_.empty())
      add_first_level(samples.first(n), times.first(n));
    else
      add_level(times.first(n));
  }
}

void LodIndex::add_first_level(std::span<const Sample> samples, std::span<const double> times) {
  Level level;
  level.size = FANOUT;
  const std::size_t n = samples.size();
  const std::size_t count = (n + FANOUT - 1) / FANOUT;
  level.ranges.assign(count * PROBES, Range{INF, -INF});
  level.flags.assign(count * PROBES, 0);
  level.max_step.assign(count, -INF);
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t node = i / FANOUT;
    add_sample(level, node, samples[i]);
    if (i % FANOUT != 0)
      level.max_step[node] = std::max(level.max_step[node], times[i] - times[i - 1]);
  }
  levels_.push_back(std::move(level));
}

void LodIndex::add_sample(Level& level, std::size_t node, const Sample& s) {
  for (std::size_t p = 0; p < PROBES; ++p) {
    Range& r = level.ranges[node * PROBES + p];
    std::uint8_t& f = level.flags[node * PROBES + p];
    switch (point_kind(s, p)) {
      case PointKind::point: {
        const double v = *s.readings.temperature(p);
        r.lo = std::min(r.lo, v);
        r.hi = std::max(r.hi, v);
        f |= HAS_POINT;
        break;
      }
      case PointKind::gap:
        f |= HAS_BREAK;
        break;
      case PointKind::skip:
        f |= HAS_SKIP;
        break;
    }
  }
}

void LodIndex::add_level(std::span<const double> times) {
  Level level;
  level.size = levels_.back().size * FANOUT;
  {
    const Level& below = levels_.back();
    const std::size_t below_nodes = below.max_step.size();
    const std::size_t count = (below_nodes + FANOUT - 1) / FANOUT;
    level.ranges.assign(count * PROBES, Range{INF, -INF});
    level.flags.assign(count * PROBES, 0);
    level.max_step.assign(count, -INF);
    for (std::size_t c = 0; c < below_nodes; ++c) {
      const std::size_t node = c / FANOUT;
      for (std::size_t p = 0; p < PROBES; ++p) {
        Range& r = level.ranges[node * PROBES + p];
        const Range& cr = below.ranges[c * PROBES + p];
        r.lo = std::min(r.lo, cr.lo);
        r.hi = std::max(r.hi, cr.hi);
        level.flags[node * PROBES + p] |= below.flags[c * PROBES + p];
      }
      double step = below.max_step[c];
      // The step into this child lies inside the parent unless the child is its first.
      const std::size_t start = c * below.size;
      if (c % FANOUT != 0 && start < times.size())
        step = std::max(step, times[start] - times[start - 1]);
      level.max_step[node] = std::max(level.max_step[node], step);
    }
  }
  levels_.push_back(std::move(level));
}

void LodIndex::append(std::span<const Sample> samples, std::span<const double> times) {
  const std::size_t n = std::min(samples.size(), times.size());
  if (n == 0) return;
  const std::size_t i = n - 1;
  const Sample& s = samples[i];
  for (Level& level : levels_) {
    const std::size_t node = i / level.size;
    if (node == level.max_step.size()) add_node(level);
    add_sample(level, node, s);
    if (i % level.size != 0)
      level.max_step[node] = std::max(level.max_step[node], times[i] - times[i - 1]);
  }
  const std::size_t next = levels_.empty() ? FANOUT : levels_.back().size * FANOUT;
  if (next == n) {
    if (levels_.empty())
      add_first_level(samples.first(n), times.first(n));
    else
      add_level(times.first(n));
  }
}

std::optional<std::pair<double, double>> LodIndex::value_range(std::span<const Sample> samples,
                                                               std::size_t first,
                                                               std::size_t last) const {
  last = std::min(last, samples.size());
  double lo = INF, hi = -INF;
  cover(
      first, last,
      [&](std::size_t level, std::size_t node) {
        const Range* r = &levels_[level].ranges[node * PROBES];
        for (std::size_t p = 0; p < PROBES; ++p) {
          lo = std::min(lo, r[p].lo);
          hi = std::max(hi, r[p].hi);
        }
      },
      [&](std::size_t i) {
        for (std::size_t p = 0; p < PROBES; ++p) {
          if (point_kind(samples[i], p) != PointKind::point) continue;
          const double v = *samples[i].readings.temperature(p);
          lo = std::min(lo, v);
          hi = std::max(hi, v);
        }
      });
  if (lo > hi) return std::nullopt;
  return std::pair{lo, hi};
}

std::size_t LodIndex::memory_bytes() const {
  std::size_t bytes = levels_.capacity() * sizeof(Level);
  for (const Level& l : levels_) {
    bytes += l.ranges.capacity() * sizeof(Range) + l.flags.capacity() +
             l.max_step.capacity() * sizeof(double);
  }
  return bytes;
}

}  // namespace kaldo
