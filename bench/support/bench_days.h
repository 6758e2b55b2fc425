// Full days of rows at the 5 s interval written by DailyStorage, for the
// benchmarks that read day files back: eight probes, one never connected,
// temperatures that cross 24 °C on probe 5 (alarm rows and alarm-file
// events). Written once into a scratch folder, removed with the object.
#pragma once

#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "bench_files.h"
#include "model/sample.h"
#include "storage/daily_storage.h"

namespace kaldo::bench {

constexpr int ROWS_PER_DAY = 17280;  // 24 h at 5 s

// Row `row` of the run: probe 6 missing, the others rising with their index;
// with `read_errors` probe 3 fails to read every 97th row.
inline Sample day_sample(LocalTime t, int row, const std::shared_ptr<const SampleOrigin>& origin,
                         bool read_errors) {
  Sample s;
  s.timestamp = t;
  s.origin = origin;
  for (std::size_t p = 0; p < static_cast<std::size_t>(MAX_PROBES); ++p) {
    const double v = -20.0 + 7.5 * static_cast<double>(p) + 2.0 * std::sin(row / 300.0 + p) +
                     0.01 * ((row * 37 + p * 11) % 100);
    if (p == 6) {
      s.readings.set(p, std::nullopt, false, false);
      s.status[p] = ProbeStatus::missing;
    } else if (read_errors && p == 3 && row % 97 == 0) {
      s.readings.set(p, std::nullopt, true, false);
      s.status[p] = ProbeStatus::read_error;
    } else {
      s.readings.set(p, std::round(v * 100) / 100, true, true);
      s.status[p] = v > 24.0 ? ProbeStatus::alarm_high : ProbeStatus::ok;
    }
  }
  return s;
}

struct WrittenDays {
  std::filesystem::path dir;
  std::vector<std::filesystem::path> files;  // data and alarm files
  std::uintmax_t bytes = 0;

  WrittenDays(const std::string& name, LocalDate first, int days, bool read_errors)
      : dir(scratch_folder(name)) {
    DailyStorage storage(dir);
    const auto origin = make_origin("KALDO8", "COM3");
    const LocalTime start{std::chrono::local_days{first}};
    bool alarm = false;
    for (int row = 0; row < days * ROWS_PER_DAY; ++row) {
      const Sample s = day_sample(start + std::chrono::seconds(5 * row), row, origin, read_errors);
      storage.write_sample(s);
      if ((s.status[5] == ProbeStatus::alarm_high) != alarm) {
        alarm = !alarm;
        storage.write_alarm_event(s.timestamp, 5, alarm ? "ALARM_GORNY" : "ALARM_USTAPIL",
                                  s.temperature_at(5), 24.0, "x");
      }
    }
    storage.close();
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
      files.push_back(entry.path());
      bytes += entry.file_size();
    }
  }
  ~WrittenDays() {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  WrittenDays(const WrittenDays&) = delete;
  WrittenDays& operator=(const WrittenDays&) = delete;
};

}  // namespace kaldo::bench
