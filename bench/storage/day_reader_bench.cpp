// load_day_samples over a full day file of 50,000 rows written by DailyStorage:
// eight probes, mixed statuses, some probes without a reading.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "storage/daily_storage.h"
#include "storage/day_reader.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif
#ifdef __linux__
#include <unistd.h>
#endif

namespace {

constexpr int ROWS = 50000;

kaldo::Sample bench_sample(int row) {
  kaldo::Sample s;
  s.timestamp = kaldo::make_local(2026, 8, 22) + std::chrono::seconds(row) +
                std::chrono::microseconds(250000);
  s.model = "KALDO8";
  s.port = "COM3";
  for (int p = 0; p < kaldo::MAX_PROBES; ++p) {
    const double t = -20.0 + 7.5 * p + 0.01 * ((row * 37 + p * 11) % 1000);
    if (p == 6) {  // a probe that isn't plugged in
      s.temperatures.push_back(std::nullopt);
      s.present.push_back(false);
      s.valid.push_back(false);
      s.alarm_status.push_back(kaldo::STATUS_MISSING);
    } else if (p == 3 && row % 7 == 0) {  // a read error now and then
      s.temperatures.push_back(std::nullopt);
      s.present.push_back(true);
      s.valid.push_back(false);
      s.alarm_status.push_back(kaldo::STATUS_READ_ERROR);
    } else {
      s.temperatures.push_back(t);
      s.present.push_back(true);
      s.valid.push_back(true);
      s.alarm_status.push_back(t > 40.0    ? kaldo::STATUS_ALARM_HIGH
                               : t < -15.0 ? kaldo::STATUS_ALARM_LOW
                                           : kaldo::STATUS_OK);
    }
  }
  return s;
}

// Written once per run; on tmpfs when there is one, since every row is synced.
struct DayFile {
  std::filesystem::path dir;
  std::filesystem::path path;
  DayFile() {
    const std::filesystem::path shm = "/dev/shm";
    const auto base =
        std::filesystem::is_directory(shm) ? shm : std::filesystem::temp_directory_path();
#ifdef __linux__
    dir = base / ("kaldo_bench_storage_" + std::to_string(getpid()));
#else
    dir = base / "kaldo_bench_storage";
#endif
    std::filesystem::remove_all(dir);
    kaldo::DailyStorage storage(dir);
    for (int row = 0; row < ROWS; ++row) storage.write_sample(bench_sample(row));
    storage.close();
    path = *storage.current_data_path;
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

// First, while the heap is still fresh: what the 50,000 samples keep resident.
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
    state.counters["samples"] = static_cast<double>(samples.size());
    state.counters["sizeof_Sample"] = sizeof(kaldo::Sample);
    state.counters["rss_MiB"] = (after - before) / (1024.0 * 1024.0);
    state.counters["rss_bytes_per_sample"] = (after - before) / static_cast<double>(ROWS);
  }
}
BENCHMARK(BM_SamplesResidentMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_LoadDaySamples(benchmark::State& state) {
  const auto& file = day_file();
  const auto bytes = std::filesystem::file_size(file.path);
  for (auto _ : state) {
    auto samples = kaldo::load_day_samples(file.path);
    benchmark::DoNotOptimize(samples.data());
    state.PauseTiming();  // freeing the list is the caller's business
    if (samples.size() != ROWS) state.SkipWithError("wrong number of samples");
    samples = {};
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
  state.counters["file_MiB"] = static_cast<double>(bytes) / (1024.0 * 1024.0);
}
BENCHMARK(BM_LoadDaySamples)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(10)
    ->DisplayAggregatesOnly(true);

// For scale: only making 50,000 samples of the same shape, without any file.
// The difference to BM_LoadDaySamples is what reading and parsing cost.
void BM_MakeSamplesOnly(benchmark::State& state) {
  for (auto _ : state) {
    std::vector<kaldo::Sample> samples;
    samples.reserve(ROWS);
    for (int row = 0; row < ROWS; ++row) {
      kaldo::Sample& s = samples.emplace_back();
      s.model = "KALDO8";
      s.port = "COM3";
      s.temperatures.resize(kaldo::MAX_PROBES, 21.5);
      s.present.resize(kaldo::MAX_PROBES, true);
      s.valid.resize(kaldo::MAX_PROBES, true);
      s.alarm_status.resize(kaldo::MAX_PROBES, kaldo::STATUS_OK);
    }
    benchmark::DoNotOptimize(samples.data());
    state.PauseTiming();
    samples = {};
    state.ResumeTiming();
  }
}
BENCHMARK(BM_MakeSamplesOnly)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(10)
    ->DisplayAggregatesOnly(true);

}  // namespace
