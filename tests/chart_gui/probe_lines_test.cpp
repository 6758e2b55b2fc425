#include "chart/gui/probe_lines.h"

#include <gtest/gtest.h>

#include <random>

#include "readings.h"

namespace kaldo {
namespace {

using std::chrono::seconds;

const LocalTime T0 = make_local(2026, 5, 4, 8, 0, 0);

enum Reading { ok, absent, invalid, missing };

// One sample per entry, 100 s apart from T0 + first_offset; probe 0 reads
// 10 * (index + 1) where ok.
std::vector<Sample> samples_of(std::vector<Reading> readings, int first_offset) {
  std::vector<Sample> out;
  for (std::size_t i = 0; i < readings.size(); ++i) {
    Sample s;
    s.timestamp = T0 + seconds(first_offset + 100 * static_cast<int>(i));
    if (readings[i] != missing) {
      s.readings = testing::readings_of(
          {readings[i] == absent ? std::nullopt : std::optional<double>(10.0 * (i + 1))}, {true},
          {readings[i] == ok});
    }
    out.push_back(s);
  }
  return out;
}

struct Lines {
  std::vector<QPolygonF> polylines;
  std::vector<QLineF> segments, reduced;
};

// Both ways over the model's visible slice of a 0..1000 s window on a box
// 0..1000 px wide and 0..100 px high.
Lines draw(std::vector<Sample> samples, double gap = ChartModel::NO_GAPS) {
  ChartModel model;
  model.set_samples(std::move(samples));
  model.set_gap_seconds(gap);
  const double x0 = to_epoch_seconds(T0);
  const PlotMapping m{x0, x0 + 1000, 0, 1000, 0, 100, 100, 0};
  const auto [first, last] = model.visible_range(m.x0, m.x1);
  const std::span<const double> times(model.timestamps());
  Lines out;
  out.polylines = probe_polylines(model.visible_samples(m.x0, m.x1),
                                  times.subspan(first, last - first), 0, m, gap);
  append_segments(out.polylines, out.segments);
  ProbeSegments reduced;
  reduced_probe_lines(model, first, last, m, reduced);
  append_segments(reduced[0], out.reduced);
  return out;
}

TEST(ProbeLines, BreaksAndNeighbours) {
  struct Case {
    const char* name;
    std::vector<Reading> readings;
    int first_offset;
    std::vector<std::size_t> points_per_line;
    double gap = ChartModel::NO_GAPS;  // samples are 100 s apart
  };
  const Case cases[] = {
      {"a lone valid reading leaves no mark", {invalid, ok, absent}, 100, {}},
      {"unless an outage bounds it", {invalid, ok, absent}, 100, {1}, 99.9},
      {"two valid readings make one segment", {ok, ok}, 100, {2}},
      {"not valid breaks like absent", {ok, ok, invalid, ok, ok, absent, ok}, 100, {2, 2}},
      {"a sample without the probe is passed over", {ok, missing, ok}, 100, {2}},
      {"neighbours outside the window add no point", std::vector<Reading>(12, ok), -50, {10}},
      {"a step as long as the outage threshold is none", {ok, ok, ok}, 100, {3}, 100},
      {"every step longer than it is one", {ok, ok, ok}, 100, {1, 1, 1}, 99.9},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Lines lines = draw(samples_of(c.readings, c.first_offset), c.gap);
    std::vector<std::size_t> sizes;
    for (const auto& l : lines.polylines) sizes.push_back(static_cast<std::size_t>(l.size()));
    EXPECT_EQ(sizes, c.points_per_line);
    // One reading per column: nothing to reduce.
    EXPECT_EQ(lines.reduced, lines.segments);
  }
}

TEST(ProbeLines, AReadingAloneInAnOutageIsADashAtItsPlace) {
  // Every step of 100 s is an outage: S1 reads 20 at 200 s, x 200, y 100 - 20.
  const std::vector<QLineF> dash{QLineF(197, 80, 203, 80)};
  EXPECT_EQ(draw(samples_of({invalid, ok, absent}, 100), 99.9).reduced, dash);
  // Two readings on one pixel after an outage are one point too.
  std::vector<Sample> same_pixel = samples_of({invalid, ok}, 100);
  same_pixel.push_back(same_pixel.back());
  same_pixel.back().timestamp += std::chrono::milliseconds(100);
  EXPECT_EQ(draw(same_pixel, 99.9).reduced, dash);
  EXPECT_EQ(draw(same_pixel).reduced, std::vector<QLineF>{}) << "no outage: no mark";
}

TEST(ProbeLines, ReducedToAtMostTwoSegmentsPerColumn) {
  std::mt19937 rng(3);
  std::uniform_real_distribution<double> value(0, 100);
  std::vector<Sample> samples;
  for (int i = 0; i < 40000; ++i) {
    Sample s;
    s.timestamp = T0 + std::chrono::microseconds(25000LL * i);
    s.readings = testing::readings_of({value(rng)}, {true}, {true});
    samples.push_back(s);
  }
  ChartModel model;
  model.set_samples(std::move(samples));
  const double x0 = to_epoch_seconds(T0);
  const PlotMapping m{x0, x0 + 1000, 0, 1000, 0, 100, 100, 0};
  ProbeSegments out;
  reduced_probe_lines(model, 0, model.samples().size(), m, out);
  EXPECT_LE(out[0].size(), 2u * 1001);
}

}  // namespace
}  // namespace kaldo
