// Reading a day's alarm file back, for the history view's alarm list.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "common/local_time.h"
#include "model/alarm_kind.h"
#include "storage/day_reader.h"

namespace kaldo {

// One row of an alarm file, its texts as written.
struct AlarmRow {
  LocalTime time{};
  std::string probe;  // "S1" to "S8"
  std::string kind;   // "ALARM_GORNY", "ALARM_USTAPIL", ...
  std::optional<double> temperature;
  std::optional<double> threshold;
  std::string description;  // the file's own (Polish) text

  // The kind, when it is one this version writes.
  std::optional<AlarmKind> known_kind() const { return parse_alarm_kind(kind); }

  friend bool operator==(const AlarmRow&, const AlarmRow&) = default;
};

// The rows of the alarm file at `path`, in file order, from at most the first
// `max_rows` rows after the header. Columns are found by their header names;
// a row without a readable date and time, one that is not UTF-8 and, under
// this program's own header, one that a crash cut short are counted in the
// report and left out. Never fails: a missing or unreadable
// file gives an empty list (report->readable tells which).
std::vector<AlarmRow> load_alarm_rows(const std::filesystem::path& path, int max_rows = 50000,
                                      DayFileReport* report = nullptr);

}  // namespace kaldo
