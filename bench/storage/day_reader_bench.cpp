// What the window pays to show a day: load_day_samples over a full day file of
// 50,000 rows written by DailyStorage (eight probes, mixed statuses, some
// probes without a reading), freeing the list included, against a bare read
// of the same bytes; the memory the samples keep; and the time of the file's
// last row alone.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "bench_files.h"
#include "storage/daily_storage.h"
#include "storage/day_reader.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

constexpr int ROWS = 50000;

kaldo::Sample bench_sample(int row, const std::shared_ptr<const kaldo::SampleOrigin>& origin) {
  using kaldo::ProbeStatus;
  kaldo::Sample s;
  s.timestamp = kaldo::make_local(2026, 8, 22) + std::chrono::seconds(row) +
                std::chrono::microseconds(250000);
  s.origin = origin;
  for (std::size_t p = 0; p < static_cast<std::size_t>(kaldo::MAX_PROBES); ++p) {
    const double t = -20.0 + 7.5 * static_cast<double>(p) + 0.01 * ((row * 37 + p * 11) % 1000);
    if (p == 6) {  // a probe that isn't plugged in
      s.readings.set(p, std::nullopt, false, false);
      s.status[p] = ProbeStatus::missing;
    } else if (p == 3 && row % 7 == 0) {  // a read error now and then
      s.readings.set(p, std::nullopt, true, false);
      s.status[p] = ProbeStatus::read_error;
    } else {
      s.readings.set(p, t, true, true);
      s.status[p] = t > 40.0    ? ProbeStatus::alarm_high
                    : t < -15.0 ? ProbeStatus::alarm_low
                                : ProbeStatus::ok;
    }
  }
  return s;
}

// Written once per run; on tmpfs when there is one, since every row is synced.
struct DayFile {
  std::filesystem::path dir;
  std::filesystem::path path;
  std::uintmax_t bytes = 0;
  DayFile() {
    dir = kaldo::bench::scratch_folder("storage");
    kaldo::DailyStorage storage(dir);
    const auto origin = kaldo::make_origin("KALDO8", "COM3");
    for (int row = 0; row < ROWS; ++row) storage.write_sample(bench_sample(row, origin));
    storage.close();
    path = *storage.current_data_path;
    bytes = std::filesystem::file_size(path);
  }
  ~DayFile() {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
};

const DayFile& day_file() {
  static const DayFile file;
  return file;
}

double resident_bytes() {
#ifdef __linux__
  long pages = 0;
  long resident = 0;
  if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE));
#else
  return 0.0;
#endif
}

// Heap bytes of a string beyond the object itself (none while it fits inline).
double heap_bytes(const std::string& s) {
  return s.capacity() > std::string().capacity() ? static_cast<double>(s.capacity() + 1) : 0.0;
}

// First, while the heap is still fresh: what the 50,000 samples keep, as the
// process sees it and as counted from the list.
void BM_SamplesResidentMemory(benchmark::State& state) {
  const auto& file = day_file();
  for (auto _ : state) {
#ifdef __GLIBC__
    malloc_trim(0);
#endif
    const double before = resident_bytes();
    const auto samples = kaldo::load_day_samples(file.path);
    const double after = resident_bytes();
    if (samples.size() != ROWS) state.SkipWithError("wrong number of samples");

    std::set<const kaldo::SampleOrigin*> origins;
    for (const auto& s : samples) origins.insert(s.origin.get());
    double origin_bytes = 0;
    for (const auto* o : origins) {
      if (o == nullptr) continue;
      // make_shared puts the control block (two counts, a vtable) beside it.
      origin_bytes +=
          sizeof(kaldo::SampleOrigin) + 16.0 + heap_bytes(o->model) + heap_bytes(o->port);
      for (const auto& text : o->other_status) origin_bytes += heap_bytes(text);
    }
    const double list_bytes =
        static_cast<double>(samples.capacity() * sizeof(kaldo::Sample)) + origin_bytes;
    state.counters["samples"] = static_cast<double>(samples.size());
    state.counters["sizeof_Sample"] = sizeof(kaldo::Sample);
    state.counters["origins"] = static_cast<double>(origins.size());
    state.counters["bytes_per_sample"] = list_bytes / static_cast<double>(samples.size());
    state.counters["rss_bytes_per_sample"] = (after - before) / static_cast<double>(ROWS);
  }
}
BENCHMARK(BM_SamplesResidentMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

// The whole load as the window sees it: the list is dropped inside the clock.
void BM_LoadDaySamples(benchmark::State& state) {
  const auto& file = day_file();
  for (auto _ : state) {
    const auto samples = kaldo::load_day_samples(file.path);
    benchmark::DoNotOptimize(samples.data());
    if (samples.size() != ROWS) state.SkipWithError("wrong number of samples");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file.bytes));
  state.counters["file_MiB"] = static_cast<double>(file.bytes) / (1024.0 * 1024.0);
}
// On a shared machine the fastest repetition is the one least disturbed.
double fastest(const std::vector<double>& times) {
  return times.empty() ? 0.0 : *std::min_element(times.begin(), times.end());
}

BENCHMARK(BM_LoadDaySamples)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(15)
    ->ComputeStatistics("min", fastest)
    ->ReportAggregatesOnly(true);

// The floor: opening the file and reading its bytes into memory, nothing else.
void BM_BareRead(benchmark::State& state) {
  const auto& file = day_file();
  std::vector<char> buffer(file.bytes + 1);
  for (auto _ : state) {
    const std::size_t got = kaldo::bench::bare_read(file.path, buffer);
    benchmark::DoNotOptimize(buffer.data());
    if (got != file.bytes) state.SkipWithError("short read");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file.bytes));
}
BENCHMARK(BM_BareRead)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(15)
    ->ComputeStatistics("min", fastest)
    ->ReportAggregatesOnly(true);

// What a start after an unclean end pays for the time of the last row: the
// header and the file's last 64 KiB, against the whole load above.
void BM_LastRowTime(benchmark::State& state) {
  const auto& file = day_file();
  for (auto _ : state) {
    const auto last = kaldo::last_row_time(file.path);
    benchmark::DoNotOptimize(last);
    if (!last) state.SkipWithError("no last row");
  }
}
BENCHMARK(BM_LastRowTime)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(15)
    ->ComputeStatistics("min", fastest)
    ->ReportAggregatesOnly(true);

// For scale: making and dropping 50,000 samples of the same shape, no file.
void BM_MakeSamplesOnly(benchmark::State& state) {
  const auto origin = kaldo::make_origin("KALDO8", "COM3");
  for (auto _ : state) {
    std::vector<kaldo::Sample> samples;
    samples.reserve(ROWS);
    for (int row = 0; row < ROWS; ++row) {
      kaldo::Sample& s = samples.emplace_back();
      s.origin = origin;
      s.readings = kaldo::ProbeReadings{};
      for (std::size_t p = 0; p < static_cast<std::size_t>(kaldo::MAX_PROBES); ++p)
        s.readings.set(p, 21.5, true, true);
      s.status.fill(kaldo::ProbeStatus::ok);
    }
    benchmark::DoNotOptimize(samples.data());
  }
}
BENCHMARK(BM_MakeSamplesOnly)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(10)
    ->ReportAggregatesOnly(true);

// Console output plus the load over the bare read, by the medians and by
// the fastest repetitions, in wall-clock and in CPU time.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& run : runs) {
      if (run.run_type != Run::RT_Aggregate) continue;
      auto& t = times_[run.run_name.function_name][run.aggregate_name];
      t = {run.GetAdjustedRealTime(), run.GetAdjustedCPUTime()};
    }
    ConsoleReporter::ReportRuns(runs);
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    for (const char* statistic : {"median", "min"}) {
      const auto load = find("BM_LoadDaySamples", statistic);
      const auto bare = find("BM_BareRead", statistic);
      if (!load || !bare || bare->real <= 0 || bare->cpu <= 0) continue;
      std::printf(
          "%-6s load incl. free %.2f ms (CPU %.2f), bare read %.2f ms (CPU %.2f): "
          "%.1fx the bare read (CPU %.1fx)\n",
          statistic, load->real, load->cpu, bare->real, bare->cpu, load->real / bare->real,
          load->cpu / bare->cpu);
    }
  }

 private:
  struct Times {
    double real = 0.0;
    double cpu = 0.0;
  };
  std::optional<Times> find(const std::string& benchmark, const std::string& statistic) const {
    const auto b = times_.find(benchmark);
    if (b == times_.end()) return std::nullopt;
    const auto s = b->second.find(statistic);
    if (s == b->second.end()) return std::nullopt;
    return s->second;
  }
  std::map<std::string, std::map<std::string, Times>> times_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
