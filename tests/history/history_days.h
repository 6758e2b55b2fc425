// Day files for the history tests, written by DailyStorage into a scratch
// folder, and the zone the clock-change cases run in.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "storage/daily_storage.h"
#include "test_env.h"

namespace kaldo::testing {

// One row as the logger writes it: eight probes, each with a reading (valid
// unless absent) and a status.
struct Row {
  LocalTime time;
  std::array<std::optional<double>, MAX_PROBES> values{};
  std::array<ProbeStatus, MAX_PROBES> status{};
};

inline Sample sample_of_row(const Row& row) {
  Sample s;
  s.timestamp = row.time;
  s.origin = make_origin("KALDO8", "/dev/ttyUSB3");
  for (std::size_t p = 0; p < static_cast<std::size_t>(MAX_PROBES); ++p) {
    const bool missing = row.status[p] == ProbeStatus::missing;
    s.readings.set(p, row.values[p], !missing, row.values[p].has_value());
    s.status[p] = row.status[p];
  }
  return s;
}

// All eight probes at `value`, status `status`.
inline Row flat_row(LocalTime time, double value, ProbeStatus status = ProbeStatus::ok) {
  Row row{time, {}, {}};
  row.values.fill(value);
  row.status.fill(status);
  return row;
}

class HistoryDays : public ::testing::Test {
 protected:
  void write(const std::vector<Row>& rows) {
    DailyStorage storage(dir_.path());
    for (const Row& row : rows) storage.write_sample(sample_of_row(row));
  }
  void write_alarm(LocalTime when, int probe, const std::string& kind,
                   std::optional<double> temperature, std::optional<double> threshold,
                   const std::string& description) {
    DailyStorage storage(dir_.path());
    storage.write_alarm_event(when, probe, kind, temperature, threshold, description);
  }
  std::filesystem::path data_file(LocalDate day) const {
    return dir_.path() / DailyStorage::day_file_name("KALDO8", day);
  }
  std::filesystem::path alarm_file(LocalDate day) const {
    return dir_.path() / DailyStorage::day_file_name("KALDO8", day, DailyStorage::DayFile::alarms);
  }

  TempDir dir_{"kaldo_history_"};
};

// Rows every `step` from `from` (included) to `to` (excluded), in real
// seconds: the local times a logger writes, a clock change included.
inline std::vector<Row> rows_every(LocalTime from, LocalTime to, std::chrono::seconds step,
                                   double value = 5.0, ProbeStatus status = ProbeStatus::ok) {
  std::vector<Row> rows;
  const double end = to_epoch_seconds(to);
  for (double t = to_epoch_seconds(from); t < end; t += static_cast<double>(step.count()))
    rows.push_back(flat_row(local_from_epoch(t), value, status));
  return rows;
}

inline LocalDate date(int y, unsigned m, unsigned d) {
  return LocalDate{std::chrono::year{y}, std::chrono::month{m}, std::chrono::day{d}};
}

}  // namespace kaldo::testing
