// Opening a week on the history page: 7 full days at the 5 s interval
// (7 x 17,280 rows, eight probes, mixed statuses, alarm rows) written by
// DailyStorage, read back, counted and drawn, against a bare read() of the
// same files in the same run; and a pointer move over the week's chart.
// Prints the ratio of the medians.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/history_view.h"
#include "bench_days.h"
#include "bench_files.h"
#include "chart/gui/temperature_chart.h"
#include "history/history_range.h"
#include "history/statistics.h"
#include "storage/daily_storage.h"

namespace {

using namespace kaldo;

constexpr int DAYS = 7;
constexpr int WIDTH = 1392;
constexpr int HEIGHT = 700;
const LocalDate FIRST{std::chrono::year{2026}, std::chrono::month{3}, std::chrono::day{2}};

// Written once per run, on tmpfs when there is one, since every row is synced.
const kaldo::bench::WrittenDays& week() {
  static const kaldo::bench::WrittenDays w("history", FIRST, DAYS, true);
  return w;
}

DayRange range() { return DayRange::from(FIRST, DAYS); }

std::vector<AlarmSetting> thresholds() {
  std::vector<AlarmSetting> alarms(MAX_PROBES);
  alarms[5] = {true, -10.0, true, 24.0};
  return alarms;
}

QImage& target() {
  static QImage image(WIDTH, HEIGHT, QImage::Format_ARGB32_Premultiplied);
  return image;
}

// What the window does on "Show": read, count, build the page, draw it.
void BM_OpenWeek(benchmark::State& state) {
  const auto& w = week();
  for (auto _ : state) {
    HistoryData data = load_history(w.dir, "KALDO8", range());
    if (data.samples.size() != static_cast<std::size_t>(DAYS * kaldo::bench::ROWS_PER_DAY))
      state.SkipWithError("wrong number of samples");
    RangeStatistics stats = compute_statistics(data.samples, range().start(), range().end());
    HistoryView view("PL", std::move(data), std::move(stats), thresholds(), {});
    view.resize(WIDTH, HEIGHT);
    view.render(&target());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * w.bytes));
  state.counters["files_MiB"] = static_cast<double>(w.bytes) / (1024.0 * 1024.0);
}

// Its parts, for where the time goes.
void BM_LoadWeek(benchmark::State& state) {
  for (auto _ : state) {
    const HistoryData data = load_history(week().dir, "KALDO8", range());
    benchmark::DoNotOptimize(data.samples.data());
  }
}

void BM_StatisticsWeek(benchmark::State& state) {
  const HistoryData data = load_history(week().dir, "KALDO8", range());
  for (auto _ : state) {
    const RangeStatistics stats = compute_statistics(data.samples, range().start(), range().end());
    benchmark::DoNotOptimize(stats.covered_seconds);
  }
}

void BM_PageWeek(benchmark::State& state) {
  const HistoryData loaded = load_history(week().dir, "KALDO8", range());
  const RangeStatistics stats = compute_statistics(loaded.samples, range().start(), range().end());
  for (auto _ : state) {
    state.PauseTiming();
    HistoryData data = loaded;
    state.ResumeTiming();
    HistoryView view("PL", std::move(data), stats, thresholds(), {});
    view.resize(WIDTH, HEIGHT);
    view.render(&target());
  }
}

// The floor: opening each of the same files and reading its bytes, nothing else.
void BM_BareReadWeek(benchmark::State& state) {
  const auto& w = week();
  std::vector<char> buffer(static_cast<std::size_t>(w.bytes) + 1);
  for (auto _ : state) {
    std::uintmax_t total = 0;
    for (const auto& path : w.files) {
      const std::size_t got = kaldo::bench::bare_read(path, buffer);
      total += got;
    }
    benchmark::DoNotOptimize(buffer.data());
    if (total != w.bytes) state.SkipWithError("short read");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * w.bytes));
}

// A pointer move over the week's chart: the cached picture and the cursor.
void BM_CursorMoveWeek(benchmark::State& state) {
  HistoryData data = load_history(week().dir, "KALDO8", range());
  RangeStatistics stats = compute_statistics(data.samples, range().start(), range().end());
  HistoryView view("PL", std::move(data), std::move(stats), thresholds(), {});
  view.resize(WIDTH, HEIGHT);
  view.render(&target());
  TemperatureChart& chart = *view.chart();
  QImage image(chart.size(), QImage::Format_ARGB32_Premultiplied);
  chart.render(&image);
  double x = 300;
  for (auto _ : state) {
    x = x == 300 ? 1000 : 300;  // the tooltip changes sides each time
    chart.on_motion(QPointF(x, chart.height() / 2.0));
    chart.render(&image);
  }
}

BENCHMARK(BM_OpenWeek)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(10)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_BareReadWeek)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(10)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_LoadWeek)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_StatisticsWeek)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_PageWeek)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_CursorMoveWeek)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(10)
    ->ReportAggregatesOnly(true);

// Console output plus the open-to-drawn median against the bare read's.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& run : runs) {
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
        medians_[run.run_name.function_name] = run.GetAdjustedRealTime();
    }
    ConsoleReporter::ReportRuns(runs);
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    const auto open = medians_.find("BM_OpenWeek");
    const auto bare = medians_.find("BM_BareReadWeek");
    if (open != medians_.end() && bare != medians_.end() && bare->second > 0) {
      std::printf(
          "median: a week opened and drawn %.1f ms, the same bytes read bare %.2f ms: %.0fx\n",
          open->second, bare->second, open->second / bare->second);
    }
  }

 private:
  std::map<std::string, double> medians_;
};

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  week();  // written before any clock runs
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
