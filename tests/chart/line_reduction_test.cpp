#include "chart/line_reduction.h"

#include <gtest/gtest.h>

#include <cmath>

#include "chart_samples.h"
#include "readings.h"

namespace kaldo {
namespace {

using std::chrono::microseconds;
using std::chrono::seconds;

struct Window {
  const char* name;
  double from, to;  // fractions of the list's time span
};

// The mapping the chart makes for a plot box of the given width at a
// device pixel ratio.
PlotMapping mapping(double x0, double x1, double width, double dpr) {
  const double line = std::max(1.0, std::round(2.0 * dpr));
  return PlotMapping(x0, x1, 72, 72 + width, 10, 70, 595, 28, std::fmod(line / 2, 1.0), dpr);
}

TEST(LineReduction, LevelsOfDetailGiveTheSegmentsOfWalkingEverySample) {
  const testing::ChartDataShape rough = testing::rough_shape();
  const std::vector<std::pair<const char*, std::vector<Sample>>> lists = {
      {"day at 5 s with outages", testing::chart_data(17280, 1)},
      {"rough", testing::chart_data(30000, 2, rough)},
  };
  const Window windows[] = {
      {"whole", 0, 1},         {"an hour", 0.4, 0.44},     {"a few per column", 0.5, 0.503},
      {"sparse", 0.6, 0.6002}, {"past the end", 0.9, 1.3}, {"before the start", -0.2, 0.05},
  };
  for (const auto& [list_name, list] : lists) {
    ChartModel model;
    model.set_samples(std::vector<Sample>(list));
    const auto [t0, t1] = model.data_time_bounds();
    for (double gap : {ChartModel::NO_GAPS, 15.0, 60.0}) {
      model.set_gap_seconds(gap);
      for (const auto& w : windows) {
        for (double width : {1213.0, 300.0}) {
          for (double dpr : {1.0, 1.5, 2.0}) {
            SCOPED_TRACE(std::string(list_name) + ", " + w.name + ", gap " + std::to_string(gap) +
                         ", " + std::to_string(width) + " px at " + std::to_string(dpr));
            const double x0 = t0 + w.from * (t1 - t0), x1 = t0 + w.to * (t1 - t0);
            const auto m = mapping(x0, x1, width, dpr);
            const auto [first, last] = model.visible_range(x0, x1);
            ProbeSegments reduced, walked;
            reduced_probe_lines(model, first, last, m, reduced);
            reduced_probe_lines_walking(model, first, last, m, walked);
            for (std::size_t p = 0; p < 8; ++p) ASSERT_EQ(reduced[p], walked[p]) << "S" << p + 1;
          }
        }
      }
    }
  }
}

TEST(LineReduction, AppendedSamplesAreDrawnAsIfTheListWereWhole) {
  const auto list = testing::chart_data(6000, 4);
  ChartModel whole, grown;
  whole.set_samples(std::vector<Sample>(list));
  grown.set_samples(std::vector<Sample>(list.begin(), list.begin() + 1000));
  for (std::size_t i = 1000; i < list.size(); ++i) grown.append_sample(list[i]);
  for (ChartModel* model : {&whole, &grown}) model->set_gap_seconds(15);
  const auto [t0, t1] = whole.data_time_bounds();
  const auto m = mapping(t0, t1, 1213, 1);
  ProbeSegments a, b;
  reduced_probe_lines(whole, 0, list.size(), m, a);
  reduced_probe_lines(grown, 0, list.size(), m, b);
  EXPECT_EQ(a, b);
}

// Four samples, S1 reading 10, 20, 30, 40, at 0, 5, 5 + step and 10 + step
// seconds from `start`; one pixel a second, so each has its own column.
std::size_t connections(double step, LocalTime start, double gap) {
  ChartModel model;
  std::vector<Sample> list;
  const double offsets[] = {0, 5, 5 + step, 10 + step};
  for (int i = 0; i < 4; ++i) {
    Sample s;
    s.timestamp = start + microseconds(std::llround(offsets[i] * 1e6));
    s.readings = testing::readings_of({10.0 * (i + 1)}, {true}, {true});
    list.push_back(s);
  }
  model.set_samples(std::move(list));
  model.set_gap_seconds(gap);
  const double x0 = model.timestamps().front(), x1 = model.timestamps().back();
  const PlotMapping m(x0, x1, 0, x1 - x0, 0, 100, 100, 0);
  ProbeSegments reduced, walked;
  reduced_probe_lines(model, 0, 4, m, reduced);
  reduced_probe_lines_walking(model, 0, 4, m, walked);
  EXPECT_EQ(reduced[0], walked[0]);
  return reduced[0].size();
}

TEST(LineReduction, AStepLongerThanTheOutageThresholdBreaksTheLine) {
  const LocalTime day = make_local(2026, 3, 10, 12);
  const LocalTime before_midnight = make_local(2026, 3, 10, 23, 59, 50);
  struct Case {
    const char* name;
    double step, gap;
    LocalTime start;
    std::size_t segments;  // 3 whole, 2 when broken in the middle
  };
  const Case cases[] = {
      {"a step equal to the threshold is no outage", 15, 15, day, 3},
      {"a microsecond over it is", 15.000001, 15, day, 2},
      {"no threshold, no outage", 1e6, ChartModel::NO_GAPS, day, 3},
      {"midnight on time is no outage", 5, 15, before_midnight, 3},
      {"the next day's samples after a pause", 2400, 15, before_midnight, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(connections(c.step, c.start, c.gap), c.segments);
  }
}

}  // namespace
}  // namespace kaldo
