// TEMPORARY stand-in for the daily storage, being written in parallel. It
// mirrors the real interface so the window builds and runs today; this file
// is deleted as soon as the real one is on main.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/local_time.h"
#include "storage/sample.h"

namespace kaldo {

// Opens nothing, writes nothing.
class DailyStorage {
 public:
  explicit DailyStorage(std::filesystem::path dir, std::string file_prefix = "KALDO8")
      : data_dir(std::move(dir)), prefix(std::move(file_prefix)) {}
  bool ensure_date(LocalTime now) {
    const auto d = local_date(now);
    if (current_date == d) return false;
    current_date = d;
    current_data_path = data_dir / (prefix + "_" + format_date(d) + ".csv");
    return true;
  }
  bool write_sample(const Sample& s) { return ensure_date(s.timestamp); }
  void write_alarm_event(LocalTime when, int, const std::string&, std::optional<double>,
                         std::optional<double>, const std::string&) {
    ensure_date(when);
  }
  void copy_current_data(const std::filesystem::path&) {}
  void close() { current_date.reset(); }

  std::filesystem::path data_dir;
  std::string prefix;
  std::optional<LocalDate> current_date;
  std::optional<std::filesystem::path> current_data_path;
};

inline std::vector<Sample> load_day_samples(const std::filesystem::path&) { return {}; }

}  // namespace kaldo
