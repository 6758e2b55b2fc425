// What a logged row costs: DailyStorage::write_sample with its open files,
// on tmpfs (the program's own work: the commit there is nearly free) and on
// the disk the temporary folder lives on (the commit is most of it).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include "bench_files.h"
#include "storage/daily_storage.h"

namespace {

kaldo::Sample row_sample(long long row, const std::shared_ptr<const kaldo::SampleOrigin>& origin) {
  kaldo::Sample s;
  s.timestamp = kaldo::make_local(2026, 8, 22) + std::chrono::milliseconds(row);
  s.origin = origin;
  for (std::size_t p = 0; p < static_cast<std::size_t>(kaldo::MAX_PROBES); ++p) {
    s.readings.set(p, -20.0 + 7.5 * static_cast<double>(p) + 0.01 * static_cast<double>(row % 97),
                   true, true);
    s.status[p] = kaldo::ProbeStatus::ok;
  }
  return s;
}

void write_rows(benchmark::State& state, const std::filesystem::path& dir) {
  const auto origin = kaldo::make_origin("KALDO8", "COM3");
  {
    kaldo::DailyStorage storage(dir);
    long long row = 0;
    storage.write_sample(row_sample(row++, origin));  // the pair opened outside the clock
    for (auto _ : state) storage.write_sample(row_sample(row++, origin));
  }
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}

void BM_WriteSampleTmpfs(benchmark::State& state) {
  write_rows(state, kaldo::bench::scratch_folder("write"));
}
BENCHMARK(BM_WriteSampleTmpfs)->Unit(benchmark::kMicrosecond)->Repetitions(5);

void BM_WriteSampleDisk(benchmark::State& state) {
  write_rows(state, std::filesystem::temp_directory_path() / "kaldo_bench_write_disk");
}
BENCHMARK(BM_WriteSampleDisk)->Unit(benchmark::kMicrosecond)->Iterations(2000)->Repetitions(3);

}  // namespace

BENCHMARK_MAIN();
