// The chart's figures, 8 probes in a 1420 x 650 image on the offscreen
// platform:
// - a full redraw at 10,000, 50,000, 200,000 and 1,000,000 samples per
//   probe, as the chart draws it (per-column reduction written straight into
//   the image), and at 50,000 the same segments through QPainter and the
//   plain way (one QPainter polyline through every visible point);
// - the floor at the same sizes: the chart blitting its cached picture plus
//   one min/max pass over every probe's readings in the list;
// - QCustomPlot drawing the same data with its fast path on (adaptive
//   sampling, no antialiasing, fast polylines), when the benchmark was built
//   against it;
// - a pointer move (cached picture plus cursor) over 7 days at 5 s;
// - handing the chart a list, and appending one sample to a following chart;
// - memory: bytes resident per sample for the list plus the chart.
// The closing lines print the ratios, of the medians and of the fastest runs.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <map>
#include <memory>
#include <random>
#include <string>

#include "chart/gui/line_raster.h"
#include "chart/gui/temperature_chart.h"

#ifdef KALDO_HAVE_QCUSTOMPLOT
#include <qcustomplot.h>
#endif

namespace {

using namespace kaldo;

constexpr int WIDTH = 1420;
constexpr int HEIGHT = 650;
constexpr double DAY_SECONDS = 86400.0;

// n samples of noisy readings in hundredths of a degree, every probe valid,
// spread evenly over `seconds` from midnight of 10 March. The readings follow
// one random walk in time whatever n is (at 50,000 a day, steps of 0.15
// degrees a sample), so every size draws about the same picture.
std::vector<Sample> samples(int n, double seconds = DAY_SECONDS) {
  std::mt19937 rng(11);
  const double dt = seconds / n / (DAY_SECONDS / 50000);
  std::normal_distribution<double> step(0.0, 0.15 * std::sqrt(dt));
  std::vector<double> level{21, 35, 48, 60, 25, 30, 44, 58};
  std::vector<Sample> out;
  out.reserve(static_cast<std::size_t>(n));
  const LocalTime day = make_local(2026, 3, 10);
  const double step_us = seconds * 1e6 / n;
  const auto origin = make_origin("KALDO8", "COM3");
  for (int i = 0; i < n; ++i) {
    Sample s;
    s.timestamp = day + std::chrono::microseconds(static_cast<long long>(step_us * i));
    s.origin = origin;
    for (std::size_t p = 0; p < 8; ++p) {
      level[p] += step(rng) + 0.002 * dt * (40 + 4 * static_cast<double>(p) - level[p]);
      s.readings.set(p, std::round(level[p] * 100) / 100, true, true);
    }
    s.status.fill(ProbeStatus::ok);
    out.push_back(std::move(s));
  }
  return out;
}

// One chart per size, made once.
TemperatureChart& chart(int n) {
  static std::map<int, std::unique_ptr<TemperatureChart>> charts;
  auto& c = charts[n];
  if (!c) {
    c = std::make_unique<TemperatureChart>();
    c->resize(WIDTH, HEIGHT);
    c->set_samples(samples(n));
  }
  return *c;
}

QImage& target() {
  static QImage image(WIDTH, HEIGHT, QImage::Format_ARGB32_Premultiplied);
  return image;
}

void paint(QWidget& w) { w.render(&target(), QPoint(), QRegion(), {}); }

void BM_FullRedraw(benchmark::State& state, TemperatureChart::LineDrawing mode) {
  auto& c = chart(static_cast<int>(state.range(0)));
  c.set_line_drawing(mode);
  c.clear_cursor();
  for (auto _ : state) {
    c.redraw();
    paint(c);
  }
  c.set_line_drawing(TemperatureChart::LineDrawing::reduced);
}

// The lines' reduction alone, from the levels of detail or walking every
// sample: what a redraw spends on the data rather than on pixels.
void BM_ReduceLines(benchmark::State& state, bool walking) {
  auto& c = chart(static_cast<int>(state.range(0)));
  const ChartModel& m = c.model();
  const auto [x0, x1] = m.time_bounds();
  const auto [first, last] = m.visible_range(x0, x1);
  const PlotMapping map(x0, x1, 72, 1285, 0, 100, 595, 28);
  ProbeSegments out;
  for (auto _ : state) {
    for (auto& s : out) s.clear();
    if (walking)
      reduced_probe_lines_walking(m, first, last, map, out);
    else
      reduced_probe_lines(m, first, last, map, out);
    benchmark::DoNotOptimize(out);
  }
}

// The reduced segments alone written into a picture: what a redraw spends
// on pixels.
void BM_DrawSegments(benchmark::State& state) {
  auto& c = chart(static_cast<int>(state.range(0)));
  c.redraw();
  const ChartModel& m = c.model();
  const auto [x0, x1] = m.time_bounds();
  const auto [first, last] = m.visible_range(x0, x1);
  ProbeSegments segments;
  reduced_probe_lines(m, first, last, c.mapping(), segments);
  QImage image(WIDTH, HEIGHT, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::white);
  std::size_t count = 0;
  for (const auto& s : segments) count += s.size();
  for (auto _ : state) {
    LineRaster raster(image, 2);
    for (const auto& probe : segments)
      for (const auto& s : probe) raster.draw(QLineF(s.x1, s.y1, s.x2, s.y2), 0xff336699);
    benchmark::DoNotOptimize(image.constBits());
  }
  state.counters["segments"] = static_cast<double>(count);
}

// What no redraw can go below: the chart putting its cached picture on the
// target, and one look at every reading of the list for the value range.
void BM_Floor(benchmark::State& state) {
  auto& c = chart(static_cast<int>(state.range(0)));
  c.clear_cursor();
  c.redraw();
  paint(c);
  const auto& list = c.samples();
  for (auto _ : state) {
    paint(c);  // the picture is valid: only its blit
    double lo = std::numeric_limits<double>::infinity(), hi = -lo;
    for (const auto& s : list) {
      for (std::size_t p = 0; p < 8; ++p) {
        if (point_kind(s, p) != PointKind::point) continue;
        lo = std::min(lo, *s.readings.temperature(p));
        hi = std::max(hi, *s.readings.temperature(p));
      }
    }
    benchmark::DoNotOptimize(lo);
    benchmark::DoNotOptimize(hi);
  }
}

#ifdef KALDO_HAVE_QCUSTOMPLOT
void BM_QCustomPlot(benchmark::State& state) {
  const auto n = static_cast<int>(state.range(0));
  QCustomPlot plot;
  plot.resize(WIDTH, HEIGHT);
  plot.setNotAntialiasedElements(QCP::aeAll);
  plot.setPlottingHints(QCP::phFastPolylines | QCP::phCacheLabels);
  const auto list = samples(n);
  const double t0 = to_epoch_seconds(list.front().timestamp);
  for (std::size_t p = 0; p < 8; ++p) {
    QVector<double> x, y;
    x.reserve(n);
    y.reserve(n);
    for (const auto& s : list) {
      x.push_back(to_epoch_seconds(s.timestamp) - t0);
      y.push_back(*s.readings.temperature(p));
    }
    QCPGraph* g = plot.addGraph();
    g->setAdaptiveSampling(true);
    g->setPen(QPen(QColor::fromHsv(static_cast<int>(p) * 45, 200, 200), 2));
    g->setData(x, y, true);
  }
  plot.rescaleAxes();
  for (auto _ : state) {
    plot.replot(QCustomPlot::rpImmediateRefresh);
    paint(plot);
  }
}
#endif

// Seven days at 5 s, as the history shows them.
void BM_PointerMove(benchmark::State& state) {
  static const auto c = [] {
    auto w = std::make_unique<TemperatureChart>();
    w->resize(WIDTH, HEIGHT);
    w->set_samples(samples(7 * 17280, 7 * DAY_SECONDS));
    return w;
  }();
  c->redraw();
  paint(*c);
  double x = 300;
  for (auto _ : state) {
    x = x == 300 ? 1000 : 300;  // the tooltip changes sides each time
    c->on_motion(QPointF(x, 300));
    paint(*c);
  }
  c->clear_cursor();
}

void BM_SetSamples(benchmark::State& state) {
  const auto list = samples(static_cast<int>(state.range(0)));
  TemperatureChart c;
  for (auto _ : state) {
    state.PauseTiming();
    auto copy = list;
    state.ResumeTiming();
    c.set_samples(std::move(copy));
  }
}

// One sample more for a chart following the newest one, as each poll brings,
// to a full day: the list ends at 23:00 and each append is a microsecond
// after the last, so that no run of the benchmark reaches midnight (where
// the day's list would start again nearly empty).
void BM_AppendSample(benchmark::State& state) {
  const auto n = static_cast<int>(state.range(0));
  auto list = samples(n, DAY_SECONDS - 3600);
  Sample next = list.back();
  TemperatureChart c;
  c.resize(WIDTH, HEIGHT);
  c.set_samples(std::move(list));
  c.show_24h();
  const std::size_t before = c.samples().size();
  for (auto _ : state) {
    next.timestamp += std::chrono::microseconds(1);
    c.append_sample(next);
  }
  if (c.samples().size() != before + static_cast<std::size_t>(state.iterations()))
    state.SkipWithError("the list did not keep the full day");
}

std::size_t resident_bytes() {
  std::ifstream statm("/proc/self/statm");
  std::size_t pages = 0, resident = 0;
  statm >> pages >> resident;
  return resident * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

std::size_t heap_bytes() {
  const auto m = mallinfo2();
  return m.uordblks + m.hblkhd;
}

// The day as the window holds it: read into a list, handed to the chart.
void BM_Memory(benchmark::State& state) {
  const auto n = static_cast<int>(state.range(0));
  double rss = 0, heap = 0;
  for (auto _ : state) {
    malloc_trim(0);
    const std::size_t rss0 = resident_bytes(), heap0 = heap_bytes();
    auto c = std::make_unique<TemperatureChart>();
    c->set_samples(samples(n));
    malloc_trim(0);
    rss = static_cast<double>(resident_bytes() - rss0) / n;
    heap = static_cast<double>(heap_bytes() - heap0) / n;
  }
  state.counters["resident_B_per_sample"] = rss;
  state.counters["heap_B_per_sample"] = heap;
  state.counters["sizeof_Sample"] = sizeof(Sample);
}

constexpr int SIZES[] = {10000, 50000, 200000, 1000000};

// The fastest of the repetitions, beside the median: on a machine busy with
// other work the least disturbed run is the steadier figure.
double fastest(const std::vector<double>& v) {
  return v.empty() ? 0.0 : *std::min_element(v.begin(), v.end());
}

benchmark::internal::Benchmark* repeated(benchmark::internal::Benchmark* b, int repetitions) {
  return b->Unit(benchmark::kMillisecond)
      ->UseRealTime()
      ->Repetitions(repetitions)
      ->ComputeStatistics("min", fastest)
      ->ReportAggregatesOnly(true);
}

void register_all() {
  for (int n : SIZES) {
    repeated(benchmark::RegisterBenchmark("BM_FullRedraw/reduced", BM_FullRedraw,
                                          TemperatureChart::LineDrawing::reduced)
                 ->Arg(n),
             15);
    repeated(benchmark::RegisterBenchmark("BM_ReduceLines/index", BM_ReduceLines, false)->Arg(n),
             9);
    repeated(benchmark::RegisterBenchmark("BM_ReduceLines/walking", BM_ReduceLines, true)->Arg(n),
             3);
    repeated(benchmark::RegisterBenchmark("BM_Floor", BM_Floor)->Arg(n), 15);
    repeated(benchmark::RegisterBenchmark("BM_DrawSegments", BM_DrawSegments)->Arg(n), 5);
#ifdef KALDO_HAVE_QCUSTOMPLOT
    repeated(benchmark::RegisterBenchmark("BM_QCustomPlot", BM_QCustomPlot)->Arg(n), 5);
#endif
  }
  repeated(benchmark::RegisterBenchmark("BM_FullRedraw/qpainter", BM_FullRedraw,
                                        TemperatureChart::LineDrawing::reduced_qpainter)
               ->Arg(50000),
           5);
  repeated(benchmark::RegisterBenchmark("BM_FullRedraw/polyline", BM_FullRedraw,
                                        TemperatureChart::LineDrawing::polyline)
               ->Arg(50000),
           3);
  repeated(benchmark::RegisterBenchmark("BM_PointerMove", BM_PointerMove), 9);
  for (int n : {50000, 1000000}) {
    benchmark::RegisterBenchmark("BM_SetSamples", BM_SetSamples)
        ->Arg(n)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("BM_AppendSample", BM_AppendSample)
        ->Arg(n)
        ->Unit(benchmark::kMicrosecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("BM_Memory", BM_Memory)->Arg(n)->Iterations(1);
  }
}

// Console output plus the ratios, of the medians and of the fastest runs,
// of real time and of CPU time (drawing runs on one thread).
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& run : runs) {
      if (run.run_type != Run::RT_Aggregate) {
        // Single runs (no repetitions) count as their own median and minimum.
        const std::string name = run.run_name.function_name + "/" + run.run_name.args;
        for (auto* m : {&median_, &min_})
          m->emplace(name, Times{run.GetAdjustedRealTime(), run.GetAdjustedCPUTime()});
        continue;
      }
      auto* into = run.aggregate_name == "median" ? &median_
                   : run.aggregate_name == "min"  ? &min_
                                                  : nullptr;
      if (!into) continue;
      const std::string name = run.run_name.function_name + "/" + run.run_name.args;
      (*into)[name] = Times{run.GetAdjustedRealTime(), run.GetAdjustedCPUTime()};
    }
    ConsoleReporter::ReportRuns(runs);
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    for (const auto& [title, m] :
         {std::pair{"medians", &median_}, std::pair{"fastest runs", &min_}}) {
      const auto get = [&](const std::string& name) {
        const auto it = m->find(name);
        return it == m->end() ? Times{} : it->second;
      };
      const auto ratio = [&](const std::string& what, const std::string& a, const std::string& b) {
        const Times ta = get(a), tb = get(b);
        if (ta.real > 0 && tb.real > 0 && ta.cpu > 0 && tb.cpu > 0)
          std::printf("  %-36s %6.2fx real  %6.2fx CPU\n", what.c_str(), ta.real / tb.real,
                      ta.cpu / tb.cpu);
      };
      std::printf("\n%-44s real ms   CPU ms\n", title);
      for (int n : SIZES) {
        const std::string arg = std::to_string(n);
        const std::string redraw = "BM_FullRedraw/reduced/" + arg;
        std::printf("full redraw, %7d samples per probe:      %7.2f  %7.2f\n", n, get(redraw).real,
                    get(redraw).cpu);
        std::printf("  floor:                                    %7.2f  %7.2f\n",
                    get("BM_Floor/" + arg).real, get("BM_Floor/" + arg).cpu);
        ratio("redraw against the floor", redraw, "BM_Floor/" + arg);
        ratio("redraw against QCustomPlot", redraw, "BM_QCustomPlot/" + arg);
        ratio("redraw against 10,000 per probe", redraw, "BM_FullRedraw/reduced/10000");
      }
      ratio("QPainter for the reduced segments", "BM_FullRedraw/qpainter/50000",
            "BM_FullRedraw/reduced/50000");
      ratio("one polyline per probe / reduced", "BM_FullRedraw/polyline/50000",
            "BM_FullRedraw/reduced/50000");
      std::printf("pointer move over 7 x 17,280 samples:       %7.3f  %7.3f\n",
                  get("BM_PointerMove/").real, get("BM_PointerMove/").cpu);
    }
#ifndef KALDO_HAVE_QCUSTOMPLOT
    std::printf("QCustomPlot (Qt 6) was not found when this was built: no reference line\n");
#endif
  }

 private:
  struct Times {
    double real = 0, cpu = 0;
  };
  std::map<std::string, Times> median_, min_;
};

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  register_all();
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
