#include "chart/gui/probe_lines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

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
      s.temperatures = {readings[i] == absent ? std::nullopt
                                              : std::optional<double>(10.0 * (i + 1))};
      s.valid = {readings[i] == ok};
    }
    out.push_back(s);
  }
  return out;
}

struct Lines {
  std::vector<QPolygonF> all, reduced;
};

// Both ways over the model's visible slice of a 0..1000 s window on a box
// 0..1000 px wide and 0..100 px high.
Lines draw(const std::vector<Sample>& samples) {
  ChartModel model;
  model.set_samples(samples);
  const double x0 = to_epoch_seconds(T0);
  const LineMapping m{x0, x0 + 1000, 0, 1000, 0, 100, 100, 0};
  const auto [first, last] = model._visible_range(m.x0, m.x1);
  const std::span<const double> times(model._timestamps());
  Lines out;
  out.all = probe_lines_all_points(model._visible_samples(m.x0, m.x1),
                                   times.subspan(first, last - first), 0, m);
  probe_lines_reduced(model._series(0), times, first, last, m, out.reduced);
  return out;
}

TEST(ProbeLines, BreaksAndNeighbours) {
  struct Case {
    const char* name;
    std::vector<Reading> readings;
    int first_offset;
    std::vector<std::size_t> points_per_line;
  };
  const Case cases[] = {
      {"a lone valid reading leaves no mark", {invalid, ok, absent}, 100, {}},
      {"two valid readings make one segment", {ok, ok}, 100, {2}},
      {"not valid breaks like absent", {ok, ok, invalid, ok, ok, absent, ok}, 100, {2, 2}},
      {"a sample without the probe is passed over", {ok, missing, ok}, 100, {2}},
      {"neighbours outside the window add no point", std::vector<Reading>(12, ok), -50, {10}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Lines lines = draw(samples_of(c.readings, c.first_offset));
    std::vector<std::size_t> sizes;
    for (const auto& l : lines.all) sizes.push_back(static_cast<std::size_t>(l.size()));
    EXPECT_EQ(sizes, c.points_per_line);
    // Far apart readings are not reduced at all.
    EXPECT_EQ(lines.reduced, lines.all);
  }
}

TEST(ProbeLines, ReducedColumnKeepsItsEndsAndExtremesInAtMostFivePoints) {
  std::mt19937 rng(3);
  std::uniform_int_distribution<int> value(0, 6), run(1, 9);
  ProbeSeries series;
  std::vector<double> times;
  std::vector<std::vector<double>> columns;
  for (int c = 0; c < 400; ++c) {
    columns.emplace_back();
    for (int k = run(rng); k > 0; --k) {
      columns.back().push_back(value(rng));
      series.value.push_back(columns.back().back());
      series.kind.push_back(PointKind::point);
      times.push_back(c + 0.04 * k);  // all inside column c
    }
  }
  const LineMapping m{0, 1000, 0, 1000, 0, 100, 100, 0};  // y = 100 - value
  std::vector<QPolygonF> out;
  probe_lines_reduced(series, times, 0, times.size(), m, out);
  ASSERT_EQ(out.size(), 1u);
  for (int c = 0; c < 400; ++c) {
    SCOPED_TRACE(c);
    std::vector<double> ys;
    for (const QPointF& p : out[0]) {
      if (p.x() == c) ys.push_back(100 - p.y());
    }
    const auto& col = columns[c];
    ASSERT_FALSE(ys.empty());
    EXPECT_LE(ys.size(), 5u);
    EXPECT_EQ(ys.front(), col.front());
    EXPECT_EQ(ys.back(), col.back());
    EXPECT_EQ(*std::min_element(ys.begin(), ys.end()), *std::min_element(col.begin(), col.end()));
    EXPECT_EQ(*std::max_element(ys.begin(), ys.end()), *std::max_element(col.begin(), col.end()));
  }
}

}  // namespace
}  // namespace kaldo
