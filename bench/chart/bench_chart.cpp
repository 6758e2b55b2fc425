// The chart's figures, 8 probes in a 1420 x 650 image on the offscreen
// platform:
// - a full redraw at 10,000, 50,000 and 1,000,000 samples per probe, as the
//   chart draws it (per-column reduction) and the plain way (one polyline
//   through every visible point, 50,000 only);
// - the floor at the same sizes: the chart blitting its cached picture plus
//   one min/max pass over every probe's readings in the list;
// - QCustomPlot drawing the same data with its fast path on (adaptive
//   sampling, no antialiasing, fast polylines), when the benchmark was built
//   against it;
// - a pointer move (cached picture plus cursor) over 7 days at 5 s;
// - handing the chart a list, and appending one sample to a following chart;
// - memory: bytes resident per sample for the list plus the chart.
// The closing lines print the ratios of the medians.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <unistd.h>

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
  c._clear_cursor();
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
  const auto [x0, x1] = m._time_bounds();
  const auto [first, last] = m._visible_range(x0, x1);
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

// What no redraw can go below: the chart putting its cached picture on the
// target, and one look at every reading of the list for the value range.
void BM_Floor(benchmark::State& state) {
  auto& c = chart(static_cast<int>(state.range(0)));
  c._clear_cursor();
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
    c->_on_motion(QPointF(x, 300));
    paint(*c);
  }
  c->_clear_cursor();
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

// One sample more for a chart following the newest one, as each poll brings.
void BM_AppendSample(benchmark::State& state) {
  const auto n = static_cast<int>(state.range(0));
  auto list = samples(n);
  Sample next = list.back();
  TemperatureChart c;
  c.resize(WIDTH, HEIGHT);
  c.set_samples(std::move(list));
  c.show_24h();
  for (auto _ : state) {
    next.timestamp += std::chrono::microseconds(1000);
    c.append_sample(next);
  }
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

constexpr int SIZES[] = {10000, 50000, 1000000};

void register_all() {
  for (int n : SIZES) {
    benchmark::RegisterBenchmark("BM_FullRedraw/reduced", BM_FullRedraw,
                                 TemperatureChart::LineDrawing::reduced)
        ->Arg(n)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Repetitions(9)
        ->ReportAggregatesOnly(true);
    benchmark::RegisterBenchmark("BM_ReduceLines/index", BM_ReduceLines, false)
        ->Arg(n)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Repetitions(9)
        ->ReportAggregatesOnly(true);
    benchmark::RegisterBenchmark("BM_ReduceLines/walking", BM_ReduceLines, true)
        ->Arg(n)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Repetitions(5)
        ->ReportAggregatesOnly(true);
    benchmark::RegisterBenchmark("BM_Floor", BM_Floor)
        ->Arg(n)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Repetitions(9)
        ->ReportAggregatesOnly(true);
#ifdef KALDO_HAVE_QCUSTOMPLOT
    benchmark::RegisterBenchmark("BM_QCustomPlot", BM_QCustomPlot)
        ->Arg(n)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Repetitions(5)
        ->ReportAggregatesOnly(true);
#endif
  }
  benchmark::RegisterBenchmark("BM_FullRedraw/polyline", BM_FullRedraw,
                               TemperatureChart::LineDrawing::polyline)
      ->Arg(50000)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime()
      ->Repetitions(5)
      ->ReportAggregatesOnly(true);
  benchmark::RegisterBenchmark("BM_PointerMove", BM_PointerMove)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime()
      ->Repetitions(9)
      ->ReportAggregatesOnly(true);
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

// Console output plus the ratios of the medians, of real time and of CPU
// time (the one to trust on a busy machine: drawing runs on one thread).
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& run : runs) {
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median") continue;
      const std::string name = run.run_name.function_name + "/" + run.run_name.args;
      real_[name] = run.GetAdjustedRealTime();
      cpu_[name] = run.GetAdjustedCPUTime();
    }
    ConsoleReporter::ReportRuns(runs);
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    const auto get = [](const std::map<std::string, double>& m, const std::string& name) {
      const auto it = m.find(name);
      return it == m.end() ? 0.0 : it->second;
    };
    const auto ratio = [&](const std::string& what, const std::string& a, const std::string& b) {
      const double ra = get(real_, a), rb = get(real_, b), ca = get(cpu_, a), cb = get(cpu_, b);
      if (ra > 0 && rb > 0 && ca > 0 && cb > 0)
        std::printf("  %-34s %6.2fx real  %6.2fx CPU\n", what.c_str(), ra / rb, ca / cb);
    };
    std::printf("\nmedians                                   real ms   CPU ms\n");
    for (int n : SIZES) {
      const std::string arg = std::to_string(n);
      const std::string redraw = "BM_FullRedraw/reduced/" + arg;
      std::printf("full redraw, %7d samples per probe:  %7.2f  %7.2f\n", n, get(real_, redraw),
                  get(cpu_, redraw));
      ratio("against the floor", redraw, "BM_Floor/" + arg);
      ratio("against QCustomPlot", redraw, "BM_QCustomPlot/" + arg);
      ratio("against 10,000 per probe", redraw, "BM_FullRedraw/reduced/10000");
    }
    ratio("one polyline per probe / reduced", "BM_FullRedraw/polyline/50000",
          "BM_FullRedraw/reduced/50000");
    std::printf("pointer move over 7 x 17,280 samples:   %7.3f  %7.3f\n",
                get(real_, "BM_PointerMove/"), get(cpu_, "BM_PointerMove/"));
#ifndef KALDO_HAVE_QCUSTOMPLOT
    std::printf("QCustomPlot (Qt 6) was not found when this was built: no reference line\n");
#endif
  }

 private:
  std::map<std::string, double> real_, cpu_;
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
