// Levels of detail over a chart's samples, so that drawing and scaling a
// window costs what the plot's width costs, not what the number of samples
// costs.
//
// Level 0 groups LEAF (8) consecutive samples into a node; each level above
// groups FANOUT (4) nodes of the level below. A node keeps, per probe, the
// lowest and highest valid reading under it and whether it holds valid
// readings, breaks (absent or invalid readings) or samples without the
// probe; and, once for all probes, the longest step into one of its samples,
// so that whether an outage touches it is known for any outage threshold.
// Built once for a list, extended in place by each appended sample; the node
// that is still filling is kept up to date as it fills. About 24 bytes a
// sample: small leaves and a small fanout keep what a pixel column reads
// few (fewer than LEAF single samples at each end, at most 2 × (FANOUT - 1)
// nodes per level), which is what bounds a redraw at a million samples a
// probe near one at ten thousand.
#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "model/point_kind.h"
#include "model/sample.h"

namespace kaldo {

class LodIndex {
 public:
  // Level 0 holds LEAF samples a node; each level above FANOUT nodes of the
  // one below (sizes 8, 32, 128, ...).
  static constexpr std::size_t LEAF_BITS = 3;
  static constexpr std::size_t FANOUT_BITS = 2;
  static constexpr std::size_t LEAF = std::size_t{1} << LEAF_BITS;
  static constexpr std::size_t FANOUT = std::size_t{1} << FANOUT_BITS;
  static constexpr std::size_t PROBES = MAX_PROBES;

  // What a node holds for one probe.
  enum Flag : std::uint8_t { HAS_POINT = 1, HAS_BREAK = 2, HAS_SKIP = 4 };
  struct Range {
    double lo, hi;  // over the valid readings; lo > hi when there are none
  };
  // Everything about a node in one place: a column reads it in one go.
  struct Node {
    std::array<Range, PROBES> range;
    std::array<std::uint8_t, PROBES> flags;
    // The longest step into one of its samples from the sample before it,
    // the step into its first sample included when there is one; negative
    // when there is none. Whether an outage touches the node is known at
    // once for any outage threshold, without reading a time value.
    double max_step;
  };

  // log2 of the samples under a node of the level.
  static constexpr std::size_t bits(std::size_t level) { return LEAF_BITS + FANOUT_BITS * level; }

  void clear();
  // The whole list; times[i] is the time value of samples[i].
  void build(std::span<const Sample> samples, std::span<const double> times);
  // The sample just appended: the last of samples and times.
  void append(std::span<const Sample> samples, std::span<const double> times);

  std::size_t levels() const { return levels_.size(); }
  // Samples under one node of the level.
  static constexpr std::size_t node_size(std::size_t level) {
    return std::size_t{1} << bits(level);
  }
  std::size_t nodes(std::size_t level) const { return levels_[level].size(); }
  const Node& node(std::size_t level, std::size_t index) const { return levels_[level][index]; }
  const Range& range(std::size_t level, std::size_t node, std::size_t probe) const {
    return levels_[level][node].range[probe];
  }
  std::uint8_t flags(std::size_t level, std::size_t node, std::size_t probe) const {
    return levels_[level][node].flags[probe];
  }
  double max_step(std::size_t level, std::size_t node) const {
    return levels_[level][node].max_step;
  }

  // The lowest and highest valid reading of any probe among samples
  // [first, last); absent when there is none.
  std::optional<std::pair<double, double>> value_range(std::span<const Sample> samples,
                                                       std::size_t first, std::size_t last) const;

  // Visits [first, last) in order as whole nodes where they fit and single
  // samples elsewhere (fewer than LEAF at each end): node(level, index) or
  // sample(index).
  template <class NodeFn, class SampleFn>
  void cover(std::size_t first, std::size_t last, NodeFn&& node, SampleFn&& sample) const {
    const std::size_t levels = levels_.size();
    std::size_t i = first;
    while (i < last) {
      // Most samples start no node, or no node that ends by last.
      if ((i & (LEAF - 1)) != 0 || i + LEAF > last || levels == 0) {
        sample(i);
        ++i;
        continue;
      }
      // The largest whole node that starts at i and ends by last.
      std::size_t level = 0;
      while (level + 1 < levels) {
        const std::size_t size = node_size(level + 1);
        if ((i & (size - 1)) != 0 || i + size > last) break;
        ++level;
      }
      node(level, i >> bits(level));
      i += node_size(level);
    }
  }

  // Bytes held, for the memory figures.
  std::size_t memory_bytes() const;

 private:
  static Node empty_node();
  static void add_sample(Node& node, const Sample& s);
  // Level 0 from the samples; a level above from the one below it.
  void add_first_level(std::span<const Sample> samples, std::span<const double> times);
  void add_level();

  std::vector<std::vector<Node>> levels_;
};

}  // namespace kaldo
