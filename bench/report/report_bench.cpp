// A report of a day and of a month at the 5 s interval (17,280 rows a day,
// eight probes, mixed statuses, alarm rows) written by DailyStorage: read,
// figured and drawn as a PDF, against a bare read() of the same files in the
// same run. Prints the medians, their ratio to the floor and the targets
// (a month within 2 s, a day within 300 ms).
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "bench_days.h"
#include "bench_files.h"
#include "history/report_data.h"
#include "report/report_pdf.h"
#include "storage/daily_storage.h"

namespace {

using namespace kaldo;

constexpr int DAYS = 31;
const LocalDate FIRST{std::chrono::year{2026}, std::chrono::month{3}, std::chrono::day{1}};
const LocalDate LAST{std::chrono::year{2026}, std::chrono::month{3}, std::chrono::day{31}};

// The month and the bytes of its first day's two files.
struct Month : kaldo::bench::WrittenDays {
  std::uintmax_t day_bytes = 0;
  Month() : WrittenDays("report", FIRST, DAYS, false) {
    for (const auto& path : files)
      if (path.filename().string().find(format_date(FIRST)) != std::string::npos)
        day_bytes += std::filesystem::file_size(path);
  }
};

const Month& month() {
  static const Month m;
  return m;
}

std::vector<AlarmSetting> thresholds() {
  std::vector<AlarmSetting> alarms(MAX_PROBES);
  alarms[5] = {true, -10.0, true, 24.0};
  return alarms;
}

// What a report costs from the files to the PDF's bytes.
QByteArray report(LocalDate first, LocalDate last) {
  ReportHeading heading;
  heading.site = "Bench";
  heading.program = "bench";
  return report_pdf(make_report_data(load_days(month().dir, "KALDO8", first, last),
                                     LocalTime::max(), thresholds(), heading),
                    "PL");
}

void BM_MonthReport(benchmark::State& state) {
  std::size_t size = 0;
  for (auto _ : state) size = static_cast<std::size_t>(report(FIRST, LAST).size());
  state.counters["pdf_KiB"] = static_cast<double>(size) / 1024.0;
}

void BM_DayReport(benchmark::State& state) {
  std::size_t size = 0;
  for (auto _ : state) size = static_cast<std::size_t>(report(FIRST, FIRST).size());
  state.counters["pdf_KiB"] = static_cast<double>(size) / 1024.0;
}

// Its parts, for where the time goes.
void BM_LoadMonth(benchmark::State& state) {
  for (auto _ : state) {
    const HistoryData data = load_days(month().dir, "KALDO8", FIRST, LAST);
    benchmark::DoNotOptimize(data.samples.data());
  }
}

void BM_FiguresMonth(benchmark::State& state) {
  const HistoryData data = load_days(month().dir, "KALDO8", FIRST, LAST);
  const LocalTime start{std::chrono::local_days{FIRST}};
  const LocalTime end{std::chrono::local_days{LAST} + std::chrono::days{1}};
  for (auto _ : state) {
    const PeriodFigures f = compute_period_figures(data.samples, start, end, thresholds());
    benchmark::DoNotOptimize(f.probes[0].mkt);
  }
}

// The floor: each file opened and its bytes read, nothing else.
void bare_read(benchmark::State& state, bool one_day) {
  const auto& m = month();
  std::vector<char> buffer(static_cast<std::size_t>(m.bytes) + 1);
  for (auto _ : state) {
    for (const auto& path : m.files) {
      if (one_day && path.filename().string().find(format_date(FIRST)) == std::string::npos)
        continue;
      benchmark::DoNotOptimize(kaldo::bench::bare_read(path, buffer));
    }
  }
}
void BM_BareReadMonth(benchmark::State& state) { bare_read(state, false); }
void BM_BareReadDay(benchmark::State& state) { bare_read(state, true); }

#define KALDO_BENCH(name, reps)       \
  BENCHMARK(name)                     \
      ->Unit(benchmark::kMillisecond) \
      ->UseRealTime()                 \
      ->Repetitions(reps)             \
      ->ReportAggregatesOnly(true)
KALDO_BENCH(BM_MonthReport, 5);
KALDO_BENCH(BM_BareReadMonth, 10);
KALDO_BENCH(BM_DayReport, 10);
KALDO_BENCH(BM_BareReadDay, 10);
KALDO_BENCH(BM_LoadMonth, 5);
KALDO_BENCH(BM_FiguresMonth, 5);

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
    const auto line = [&](const char* what, const char* name, const char* floor, double target) {
      const auto a = medians_.find(name);
      const auto b = medians_.find(floor);
      if (a == medians_.end() || b == medians_.end() || b->second <= 0) return;
      std::printf("median: %s %.0f ms (target %.0f ms: %s), its files read bare %.2f ms: %.0fx\n",
                  what, a->second, target, a->second <= target ? "met" : "MISSED", b->second,
                  a->second / b->second);
    };
    line("a month's report", "BM_MonthReport", "BM_BareReadMonth", 2000);
    line("a day's report", "BM_DayReport", "BM_BareReadDay", 300);
  }

 private:
  std::map<std::string, double> medians_;
};

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  month();  // written before any clock runs
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
