// The chart's figures, 8 probes in a 1420 x 650 image on the offscreen
// platform:
// - a full redraw at 10,000, 50,000 and 1,000,000 samples per probe, as the
//   chart draws it (per-column reduction) and the plain way (one polyline
//   through every visible point, 50,000 only);
// - the floor at the same sizes: blitting a cached image of the chart's size
//   plus one min/max pass over every probe's values;
// - QCustomPlot drawing the same data with its fast path on (adaptive
//   sampling, no antialiasing, fast polylines), when the benchmark was built
//   against it;
// - a pointer move (cached picture plus cursor) over 7 days at 5 s;
// - handing the chart a day, and appending one sample to a full one;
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
// spread evenly over `seconds` from midnight of 10 March.
std::vector<Sample> samples(int n, double seconds = DAY_SECONDS) {
  std::mt19937 rng(11);
  std::normal_distribution<double> step(0.0, 0.15);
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
      level[p] += step(rng) + 0.002 * (40 + 4 * static_cast<double>(p) - level[p]);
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

// What no drawing of the chart can go below: putting a picture of its size
// on the target, and looking at every value once for the range.
void BM_Floor(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  std::vector<double> values;
  values.reserve(8 * n);
  for (const auto& s : samples(static_cast<int>(n)))
    for (std::size_t p = 0; p < 8; ++p) values.push_back(*s.readings.temperature(p));
  QImage cached(WIDTH, HEIGHT, QImage::Format_ARGB32_Premultiplied);
  cached.fill(Qt::white);
  for (auto _ : state) {
    QPainter p(&target());
    p.drawImage(QPointF(0, 0), cached);
    double lo = std::numeric_limits<double>::infinity(), hi = -lo;
    for (double v : values) {
      lo = std::min(lo, v);
      hi = std::max(hi, v);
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

void BM_AppendSample(benchmark::State& state) {
  const auto n = static_cast<int>(state.range(0));
  auto list = samples(n + 1);
  const Sample next = list.back();
  list.pop_back();
  TemperatureChart c;
  c.resize(WIDTH, HEIGHT);
  for (auto _ : state) {
    state.PauseTiming();
    auto copy = list;
    c.set_samples(std::move(copy));
    state.ResumeTiming();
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
        ->UseRealTime()
        ->Iterations(20);
    benchmark::RegisterBenchmark("BM_Memory", BM_Memory)->Arg(n)->Iterations(1);
  }
}

// Console output plus the ratios of the medians.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& run : runs) {
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median") continue;
      times_[run.run_name.function_name + "/" + run.run_name.args] = run.GetAdjustedRealTime();
    }
    ConsoleReporter::ReportRuns(runs);
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    const auto time = [&](const std::string& name) {
      const auto it = times_.find(name);
      return it == times_.end() ? 0.0 : it->second;
    };
    const auto ratio = [&](const char* what, double a, double b) {
      if (a > 0 && b > 0) std::printf("%-44s %6.2fx\n", what, a / b);
    };
    const double r10k = time("BM_FullRedraw/reduced/10000");
    for (int n : SIZES) {
      const std::string arg = std::to_string(n);
      const double redraw = time("BM_FullRedraw/reduced/" + arg);
      std::printf("full redraw, %7d samples per probe: %.2f ms\n", n, redraw);
      ratio(("  against the floor, " + arg).c_str(), redraw, time("BM_Floor/" + arg));
      ratio(("  against QCustomPlot, " + arg).c_str(), redraw, time("BM_QCustomPlot/" + arg));
      ratio(("  against 10,000 per probe, " + arg).c_str(), redraw, r10k);
    }
    ratio("one polyline per probe against reduced, 50000", time("BM_FullRedraw/polyline/50000"),
          time("BM_FullRedraw/reduced/50000"));
#ifndef KALDO_HAVE_QCUSTOMPLOT
    std::printf("QCustomPlot (Qt 6) was not found when this was built: no reference line\n");
#endif
  }

 private:
  std::map<std::string, double> times_;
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
