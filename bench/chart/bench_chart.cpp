// Drawing a full day in the chart: 8 probes x 50,000 visible samples painted
// into a 1420 x 650 image on the offscreen platform. Times a full redraw as
// the chart draws it (per-column reduction) and the plain way (one polyline
// through every visible point per probe), prints the ratio of the two
// medians, and times a repaint after a pointer move (cached picture plus
// cursor) and handing the chart a day of samples.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <random>
#include <string>

#include "chart/gui/temperature_chart.h"

namespace {

using namespace kaldo;

constexpr int WIDTH = 1420;
constexpr int HEIGHT = 650;
constexpr int SAMPLES = 50000;

// A day of noisy readings in hundredths of a degree, every probe valid.
std::vector<Sample> full_day() {
  std::mt19937 rng(11);
  std::normal_distribution<double> step(0.0, 0.15);
  std::vector<double> level{21, 35, 48, 60, 25, 30, 44, 58};
  std::vector<Sample> out;
  out.reserve(SAMPLES);
  const LocalTime day = make_local(2026, 3, 10);
  const long long step_us = 86'400'000'000LL / SAMPLES;
  const auto origin = make_origin("KALDO8", "COM3");
  for (int i = 0; i < SAMPLES; ++i) {
    Sample s;
    s.timestamp = day + std::chrono::microseconds(step_us * i);
    s.origin = origin;
    for (std::size_t p = 0; p < 8; ++p) {
      level[p] += step(rng) + 0.002 * (40 + 4 * static_cast<double>(p) - level[p]);
      s.readings.set(p, std::round(level[p] * 100) / 100, true, true);
    }
    s.status.fill(ProbeStatus::ok);
    out.push_back(std::move(s));
  }
  return out;
}

TemperatureChart& chart() {
  static std::unique_ptr<TemperatureChart> c = [] {
    auto w = std::make_unique<TemperatureChart>();
    w->resize(WIDTH, HEIGHT);
    w->set_samples(full_day());
    return w;
  }();
  return *c;
}

QImage& target() {
  static QImage image(WIDTH, HEIGHT, QImage::Format_ARGB32_Premultiplied);
  return image;
}

void paint(TemperatureChart& c) { c.render(&target(), QPoint(), QRegion(), {}); }

void BM_FullRedraw(benchmark::State& state, TemperatureChart::LineDrawing mode) {
  auto& c = chart();
  c.set_line_drawing(mode);
  c._clear_cursor();
  for (auto _ : state) {
    c.redraw();
    paint(c);
  }
  c.set_line_drawing(TemperatureChart::LineDrawing::reduced);
}

void BM_PointerMove(benchmark::State& state) {
  auto& c = chart();
  c.redraw();
  paint(c);
  double x = 300;
  for (auto _ : state) {
    x = x == 300 ? 1000 : 300;  // the tooltip changes sides each time
    c._on_motion(QPointF(x, 300));
    paint(c);
  }
  c._clear_cursor();
}

void BM_SetSamples(benchmark::State& state) {
  const auto day = full_day();
  TemperatureChart c;
  for (auto _ : state) c.set_samples(day);
}

BENCHMARK_CAPTURE(BM_FullRedraw, reduced, TemperatureChart::LineDrawing::reduced)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(15)
    ->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(BM_FullRedraw, polyline, TemperatureChart::LineDrawing::polyline)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(15)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_PointerMove)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(15)
    ->ReportAggregatesOnly(true);

BENCHMARK(BM_SetSamples)->Unit(benchmark::kMillisecond)->UseRealTime();

// Console output plus the ratio of the two full-redraw medians.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& run : runs) {
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median") continue;
      times_[run.run_name.function_name] = run.GetAdjustedRealTime();
    }
    ConsoleReporter::ReportRuns(runs);
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    const auto reduced = times_.find("BM_FullRedraw/reduced");
    const auto plain = times_.find("BM_FullRedraw/polyline");
    if (reduced != times_.end() && plain != times_.end() && reduced->second > 0) {
      std::printf("median full redraw: one polyline per probe %.1f ms, reduced %.2f ms: %.1fx\n",
                  plain->second, reduced->second, plain->second / reduced->second);
    }
  }

 private:
  std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
