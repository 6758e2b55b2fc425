#include "chart/lod_index.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kaldo {

namespace {

constexpr double INF = std::numeric_limits<double>::infinity();

}  // namespace

void LodIndex::clear() { levels_.clear(); }

LodIndex::Node LodIndex::empty_node() {
  Node n;
  n.range.fill(Range{INF, -INF});
  n.flags.fill(0);
  n.max_step = -INF;
  return n;
}

void LodIndex::build(std::span<const Sample> samples, std::span<const double> times) {
  clear();
  const std::size_t n = std::min(samples.size(), times.size());
  if (n < LEAF) return;
  add_first_level(samples.first(n), times.first(n));
  while (node_size(levels_.size()) <= n) add_level();
}

void LodIndex::add_first_level(std::span<const Sample> samples, std::span<const double> times) {
  const std::size_t n = samples.size();
  std::vector<Node> level((n + LEAF - 1) / LEAF, empty_node());
  for (std::size_t i = 0; i < n; ++i) {
    Node& node = level[i >> LEAF_BITS];
    add_sample(node, samples[i]);
    if (i > 0) node.max_step = std::max(node.max_step, times[i] - times[i - 1]);
  }
  levels_.push_back(std::move(level));
}

void LodIndex::add_sample(Node& node, const Sample& s) {
  for (std::size_t p = 0; p < PROBES; ++p) {
    switch (point_kind(s, p)) {
      case PointKind::point: {
        const double v = *s.readings.temperature(p);
        Range& r = node.range[p];
        r.lo = std::min(r.lo, v);
        r.hi = std::max(r.hi, v);
        node.flags[p] |= HAS_POINT;
        break;
      }
      case PointKind::gap:
        node.flags[p] |= HAS_BREAK;
        break;
      case PointKind::skip:
        node.flags[p] |= HAS_SKIP;
        break;
    }
  }
}

void LodIndex::add_level() {
  const std::vector<Node>& below = levels_.back();
  std::vector<Node> level((below.size() + FANOUT - 1) / FANOUT, empty_node());
  for (std::size_t c = 0; c < below.size(); ++c) {
    Node& node = level[c >> FANOUT_BITS];
    const Node& child = below[c];
    for (std::size_t p = 0; p < PROBES; ++p) {
      node.range[p].lo = std::min(node.range[p].lo, child.range[p].lo);
      node.range[p].hi = std::max(node.range[p].hi, child.range[p].hi);
      node.flags[p] |= child.flags[p];
    }
    node.max_step = std::max(node.max_step, child.max_step);
  }
  levels_.push_back(std::move(level));
}

void LodIndex::append(std::span<const Sample> samples, std::span<const double> times) {
  const std::size_t n = std::min(samples.size(), times.size());
  if (n == 0) return;
  const std::size_t i = n - 1;
  const Sample& s = samples[i];
  const double step = i > 0 ? times[i] - times[i - 1] : -INF;
  for (std::size_t level = 0; level < levels_.size(); ++level) {
    auto& nodes = levels_[level];
    const std::size_t index = i >> bits(level);
    if (index == nodes.size()) nodes.push_back(empty_node());
    add_sample(nodes[index], s);
    nodes[index].max_step = std::max(nodes[index].max_step, step);
  }
  if (levels_.empty()) {
    if (n == LEAF) add_first_level(samples.first(n), times.first(n));
  } else if (node_size(levels_.size()) == n) {
    add_level();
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
        for (const Range& r : levels_[level][node].range) {
          lo = std::min(lo, r.lo);
          hi = std::max(hi, r.hi);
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
  std::size_t bytes = levels_.capacity() * sizeof(levels_[0]);
  for (const auto& l : levels_) bytes += l.capacity() * sizeof(Node);
  return bytes;
}

}  // namespace kaldo
