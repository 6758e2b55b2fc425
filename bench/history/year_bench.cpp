// A year of the record at 5 s (365 x 17,280 rows, eight probes, ~880 MB of
// day files on tmpfs): its summaries made with none kept (on one thread and
// on two) against reading the same files once with the day-file reader, and
// any range opened from the summaries (1, 7, 31, 365 days, kept and not),
// a day's full detail, and the resident memory a year's figures take.
// KALDO_BENCH_DAYS=N makes a shorter record for a quick run.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "bench_files.h"
#include "common/utf8_text.h"
#include "history/record_range.h"
#include "history/summary_builder.h"
#include "model/temperature_text.h"
#include "storage/daily_storage.h"
#include "storage/day_columns.h"
#include "storage/day_reader.h"

namespace {

using namespace kaldo;

constexpr int ROWS_PER_DAY = 17280;  // 24 h at 5 s
const LocalDate FIRST{std::chrono::year{2025}, std::chrono::month{1}, std::chrono::day{1}};

int record_days() {
  const char* n = std::getenv("KALDO_BENCH_DAYS");
  const int days = n ? std::atoi(n) : 365;
  return days > 0 ? days : 365;
}

// One day file's text as the storage writes it, readings moving slowly, one
// probe missing, another with a read error now and then, an alarm each day.
std::string day_text(LocalDate day, int day_index) {
  std::string out(UTF8_BOM);
  for (const auto& name : data_file_columns()) {
    if (out.size() > UTF8_BOM.size()) out += ';';
    out += name;
  }
  out += '\n';
  out.reserve(ROWS_PER_DAY * 150);
  const std::string date = format_date(day);
  for (int row = 0; row < ROWS_PER_DAY; ++row) {
    const int s = row * 5;
    char time[16];
    std::snprintf(time, sizeof time, "%02d:%02d:%02d", s / 3600, s / 60 % 60, s % 60);
    out += date;
    out += ';';
    out += time;
    out += ";KALDO8;COM3";
    const int n = day_index * ROWS_PER_DAY + row;
    for (int p = 0; p < MAX_PROBES; ++p) {
      const double v =
          -20.0 + 7.5 * p + 2.0 * std::sin(n / 300.0 + p) + 0.01 * ((n * 37 + p * 11) % 100);
      if (p == 6) {
        out += ";;0;0;BRAK SONDY";
      } else if (p == 3 && n % 97 == 0) {
        out += ";;1;0;BŁĄD ODCZYTU";
      } else {
        out += ';';
        out += temperature_file_text(std::round(v * 100) / 100);
        out += v > 24.0 ? ";1;1;ALARM GÓRNY" : ";1;1;OK";
      }
    }
    out += '\n';
  }
  return out;
}

struct Record {
  std::filesystem::path dir;
  std::filesystem::path cache_dir;
  std::vector<SummaryBuilder::Day> days;
  std::uintmax_t bytes = 0;
  Record() {
    dir = kaldo::bench::scratch_folder("year");
    cache_dir = kaldo::bench::scratch_folder("year_cache");
    std::filesystem::create_directories(dir);
    const int count = record_days();
    days.resize(static_cast<std::size_t>(count));
    std::vector<std::thread> writers;
    const unsigned threads = std::max(1u, std::min(3u, std::thread::hardware_concurrency()));
    for (unsigned t = 0; t < threads; ++t) {
      writers.emplace_back([&, t] {
        for (int d = static_cast<int>(t); d < count; d += static_cast<int>(threads)) {
          const LocalDate day{std::chrono::local_days{FIRST} + std::chrono::days{d}};
          const auto file = dir / DailyStorage::day_file_name("KALDO8", day);
          std::ofstream(file, std::ios::binary) << day_text(day, d);
          days[static_cast<std::size_t>(d)] = {day, file};
        }
      });
    }
    for (auto& w : writers) w.join();
    for (const auto& d : days) bytes += std::filesystem::file_size(d.file);
  }
  ~Record() {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    std::filesystem::remove_all(cache_dir, ec);
  }
  SummaryCache cache() const { return SummaryCache(cache_dir); }
  void forget_summaries() const {
    std::error_code ec;
    std::filesystem::remove_all(cache_dir, ec);
  }
  void keep_summaries() const {
    SummaryBuilder builder(cache(), days, 2);
    builder.wait();
  }
  LocalTime start() const { return LocalTime{std::chrono::local_days{FIRST}}; }
};

const Record& record() {
  static const Record r;
  return r;
}

double status_mib(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(field, 0) == 0) return std::atof(line.c_str() + std::strlen(field)) / 1024.0;
  }
  return 0;
}

// Resets the peak of the resident memory to what is resident now (Linux).
void reset_peak() { std::ofstream("/proc/self/clear_refs") << "5"; }

// The floor of the build: every day file read once, one after the other, by
// the day-file reader.
void BM_ReadRecordOnce(benchmark::State& state) {
  const Record& r = record();
  for (auto _ : state) {
    std::size_t rows = 0;
    for (const auto& d : r.days) rows += load_day_samples(d.file, SUMMARY_MAX_ROWS).size();
    if (rows != r.days.size() * ROWS_PER_DAY) state.SkipWithError("wrong number of rows");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * r.bytes));
  state.counters["files_MiB"] = static_cast<double>(r.bytes) / (1024.0 * 1024.0);
}

// A first start on an old folder: every summary made, on state.range(0) threads.
void BM_BuildSummaries(benchmark::State& state) {
  const Record& r = record();
  for (auto _ : state) {
    state.PauseTiming();
    r.forget_summaries();
    state.ResumeTiming();
    SummaryBuilder builder(r.cache(), r.days, static_cast<unsigned>(state.range(0)));
    builder.wait();
    if (builder.progress().made != static_cast<int>(r.days.size()))
      state.SkipWithError("summaries missing");
  }
}

// A range of whole days from the first, its summaries kept (warm) or not (cold).
void open_range(benchmark::State& state, bool kept) {
  const Record& r = record();
  const int days = std::min(static_cast<int>(state.range(0)), static_cast<int>(r.days.size()));
  if (kept) r.keep_summaries();
  double grown = 0;
  for (auto _ : state) {
    state.PauseTiming();
    if (!kept) r.forget_summaries();
    malloc_trim(0);
    // Over an idle process: the peak while the range is opened and held.
    const double idle = status_mib("VmRSS:");
    reset_peak();
    state.ResumeTiming();
    const RecordRange range = read_record_range(r.cache(), r.dir, "KALDO8", r.start(),
                                                r.start() + std::chrono::days{days});
    if (range.figures.rows != static_cast<std::int64_t>(days) * ROWS_PER_DAY)
      state.SkipWithError("wrong number of rows");
    grown = std::max(grown, status_mib("VmHWM:") - idle);
    benchmark::DoNotOptimize(range.figures.probes[0].mean);
  }
  state.counters["resident_growth_MiB"] = grown;
}
void BM_OpenRangeKept(benchmark::State& state) { open_range(state, true); }
void BM_OpenRangeNotKept(benchmark::State& state) { open_range(state, false); }

// Zoomed into one day: its full detail.
void BM_DayDetail(benchmark::State& state) {
  const Record& r = record();
  for (auto _ : state) {
    const auto rows = load_day_samples(r.days.back().file, SUMMARY_MAX_ROWS);
    if (rows.size() != ROWS_PER_DAY) state.SkipWithError("wrong number of rows");
  }
}

// Opening the same files and reading their bytes, nothing else.
void BM_BareReadRecord(benchmark::State& state) {
  const Record& r = record();
  std::vector<char> buffer(4 << 20);
  for (auto _ : state) {
    std::uintmax_t total = 0;
    for (const auto& d : r.days) total += kaldo::bench::bare_read(d.file, buffer);
    if (total != r.bytes) state.SkipWithError("short read");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * r.bytes));
}

// The fastest of the repetitions beside the median: on a machine busy with
// other work the least disturbed run is the steadier figure.
double fastest(const std::vector<double>& v) {
  return v.empty() ? 0.0 : *std::min_element(v.begin(), v.end());
}

BENCHMARK(BM_BareReadRecord)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(3)
    ->ComputeStatistics("min", fastest);
BENCHMARK(BM_ReadRecordOnce)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(3)
    ->ComputeStatistics("min", fastest);
BENCHMARK(BM_BuildSummaries)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(3)
    ->ComputeStatistics("min", fastest);
BENCHMARK(BM_OpenRangeKept)
    ->Arg(1)
    ->Arg(7)
    ->Arg(31)
    ->Arg(365)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(5)
    ->ComputeStatistics("min", fastest)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_OpenRangeNotKept)
    ->Arg(1)
    ->Arg(7)
    ->Arg(31)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3)
    ->Repetitions(3)
    ->ComputeStatistics("min", fastest)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_DayDetail)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(5)
    ->ComputeStatistics("min", fastest)
    ->ReportAggregatesOnly(true);

// Console output, then the goals against their floors measured here.
class GoalReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& run : runs) {
      if (run.run_type != Run::RT_Aggregate) continue;
      const std::string name =
          run.run_name.function_name + (run.run_name.args.empty() ? "" : "/" + run.run_name.args);
      if (run.aggregate_name == "min") fastest_[name] = run.GetAdjustedRealTime();
      if (run.aggregate_name != "median") continue;
      times_[name] = run.GetAdjustedRealTime();
      const auto growth = run.counters.find("resident_growth_MiB");
      if (growth != run.counters.end()) growth_[name] = growth->second.value;
    }
    ConsoleReporter::ReportRuns(runs);
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    // Each figure as "median (fastest)", ratios of the medians and of the fastest runs.
    for (const auto* figures : {&times_, &fastest_}) {
      const auto t = [&](const std::string& name) {
        const auto it = figures->find(name);
        return it == figures->end() ? 0.0 : it->second;
      };
      std::printf("\n%s of the repetitions:\n", figures == &times_ ? "medians" : "fastest");
      const double read = t("BM_ReadRecordOnce");
      const double bare = t("BM_BareReadRecord");
      std::printf("%d days: bare read %.0f ms, day-file reader %.0f ms (%.1fx bare, goal <= 10x)\n",
                  record_days(), bare, read, bare > 0 ? read / bare : 0.0);
      for (const int threads : {1, 2}) {
        const double build = t("BM_BuildSummaries/" + std::to_string(threads));
        std::printf(
            "summaries made on %d thread(s): %.0f ms, x%d threads = %.2fx the reader "
            "(goal <= 1.5x)\n",
            threads, build, threads, read > 0 ? build * threads / read : 0.0);
      }
      for (const int days : {1, 7, 31, 365}) {
        const double kept = t("BM_OpenRangeKept/" + std::to_string(days));
        const double cold = t("BM_OpenRangeNotKept/" + std::to_string(days));
        std::printf("%3d days opened: %.2f ms with summaries, %.1f ms without\n", days, kept, cold);
      }
      std::printf("a day's full detail: %.2f ms (goal <= 30 ms)\n", t("BM_DayDetail"));
    }
    for (const auto& [name, mib] : growth_)
      std::printf("%s: resident peak +%.1f MiB over idle (goal <= 60 MiB)\n", name.c_str(), mib);
  }

 private:
  std::map<std::string, double> times_;
  std::map<std::string, double> fastest_;
  std::map<std::string, double> growth_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  record();  // written before any clock runs
  GoalReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
