#include "chart/lod_index.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <random>

#include "chart_samples.h"

namespace kaldo {
namespace {

constexpr double INF = std::numeric_limits<double>::infinity();

std::vector<double> times_of(const std::vector<Sample>& samples) {
  std::vector<double> out;
  for (const auto& s : samples) out.push_back(to_epoch_seconds(s.timestamp));
  return out;
}

// Lists that reach two and three levels, with every kind of reading and
// outages, and the sizes around a node's edges.
std::vector<std::vector<Sample>> lists() {
  testing::ChartDataShape rough;
  rough.break_per_mille = 30;
  rough.break_run = 7;
  rough.short_per_mille = 20;
  rough.outage_per_mille = 20;
  std::vector<std::vector<Sample>> out;
  for (int n : {0, 1, 15, 16, 17, 63, 64, 65, 255, 256, 257, 1024, 1025, 5000})
    out.push_back(testing::chart_data(n, 1, rough));
  out.push_back(testing::chart_data(20000, 2));
  return out;
}

// Every node against its samples, looked at one by one.
void expect_nodes_match_samples(const LodIndex& lod, const std::vector<Sample>& samples,
                                const std::vector<double>& times) {
  for (std::size_t level = 0; level < lod.levels(); ++level) {
    const std::size_t size = lod.node_size(level);
    ASSERT_EQ(lod.nodes(level), (samples.size() + size - 1) / size) << level;
    for (std::size_t node = 0; node < lod.nodes(level); ++node) {
      const std::size_t a = node * size, b = std::min(a + size, samples.size());
      // Every step into one of its samples, the first one's included.
      double step = -INF;
      for (std::size_t i = std::max<std::size_t>(a, 1); i < b; ++i)
        step = std::max(step, times[i] - times[i - 1]);
      ASSERT_EQ(lod.max_step(level, node), step) << level << " " << node;
      for (std::size_t p = 0; p < 8; ++p) {
        double lo = INF, hi = -INF;
        std::uint8_t flags = 0;
        for (std::size_t i = a; i < b; ++i) {
          switch (point_kind(samples[i], p)) {
            case PointKind::point:
              lo = std::min(lo, *samples[i].readings.temperature(p));
              hi = std::max(hi, *samples[i].readings.temperature(p));
              flags |= LodIndex::HAS_POINT;
              break;
            case PointKind::gap:
              flags |= LodIndex::HAS_BREAK;
              break;
            case PointKind::skip:
              flags |= LodIndex::HAS_SKIP;
              break;
          }
        }
        ASSERT_EQ(lod.flags(level, node, p), flags) << level << " " << node << " " << p;
        ASSERT_EQ(lod.range(level, node, p).lo, lo) << level << " " << node << " " << p;
        ASSERT_EQ(lod.range(level, node, p).hi, hi) << level << " " << node << " " << p;
      }
    }
  }
  // No level is missing: the top one has room for every sample.
  EXPECT_GT(LodIndex::node_size(lod.levels()), samples.size());
}

TEST(LodIndex, NodesHoldTheRangeAndKindsOfTheirSamples) {
  for (const auto& samples : lists()) {
    SCOPED_TRACE(samples.size());
    LodIndex lod;
    const auto times = times_of(samples);
    lod.build(samples, times);
    expect_nodes_match_samples(lod, samples, times);
  }
}

TEST(LodIndex, AppendingExtendsTheIndexAsBuildingItWhole) {
  for (const auto& samples : lists()) {
    for (std::size_t built : {std::size_t{0}, samples.size() / 3}) {
      SCOPED_TRACE(std::to_string(samples.size()) + " from " + std::to_string(built));
      const auto times = times_of(samples);
      LodIndex lod;
      lod.build(std::span(samples).first(built), std::span(times).first(built));
      for (std::size_t n = built + 1; n <= samples.size(); ++n)
        lod.append(std::span(samples).first(n), std::span(times).first(n));
      expect_nodes_match_samples(lod, samples, times);
    }
  }
}

TEST(LodIndex, ValueRangeOfAnySliceEqualsLookingAtEverySample) {
  std::mt19937 rng(5);
  for (const auto& samples : lists()) {
    SCOPED_TRACE(samples.size());
    LodIndex lod;
    lod.build(samples, times_of(samples));
    std::uniform_int_distribution<std::size_t> index(0, samples.size());
    for (int k = 0; k < 300; ++k) {
      std::size_t a = index(rng), b = index(rng);
      if (a > b) std::swap(a, b);
      double lo = INF, hi = -INF;
      for (std::size_t i = a; i < b; ++i) {
        for (std::size_t p = 0; p < 8; ++p) {
          if (point_kind(samples[i], p) != PointKind::point) continue;
          lo = std::min(lo, *samples[i].readings.temperature(p));
          hi = std::max(hi, *samples[i].readings.temperature(p));
        }
      }
      const auto range = lod.value_range(samples, a, b);
      if (lo > hi) {
        EXPECT_FALSE(range) << a << " " << b;
      } else {
        ASSERT_TRUE(range) << a << " " << b;
        EXPECT_EQ(*range, (std::pair{lo, hi})) << a << " " << b;
      }
    }
  }
}

TEST(LodIndex, CoverVisitsEverySampleOnceInOrderWithWholeNodes) {
  const auto samples = testing::chart_data(5000, 3);
  LodIndex lod;
  lod.build(samples, times_of(samples));
  std::mt19937 rng(6);
  std::uniform_int_distribution<std::size_t> index(0, samples.size());
  for (int k = 0; k < 200; ++k) {
    std::size_t a = index(rng), b = index(rng);
    if (a > b) std::swap(a, b);
    std::size_t next = a, singles = 0;
    lod.cover(
        a, b,
        [&](std::size_t level, std::size_t node) {
          const std::size_t size = lod.node_size(level);
          EXPECT_EQ(node * size, next);
          next += size;
        },
        [&](std::size_t i) {
          EXPECT_EQ(i, next);
          ++next;
          ++singles;
        });
    EXPECT_EQ(next, b);
    // Single samples only at the ends, less than a node's worth at each.
    EXPECT_LT(singles, 2 * LodIndex::LEAF);
  }
}

}  // namespace
}  // namespace kaldo
