// A range of past days read back from the data folder for the history view:
// its samples as one list, its alarm rows and what could not be read.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>
#include <vector>

#include "common/local_time.h"
#include "history/alarm_rows.h"
#include "model/sample.h"

namespace kaldo {

inline constexpr int MAX_HISTORY_DAYS = 7;

// Consecutive calendar days, first to last, both included.
struct DayRange {
  LocalDate first{};
  LocalDate last{};

  // `count` days from `first`, count held to 1 to MAX_HISTORY_DAYS.
  static DayRange from(LocalDate first, int count);
  int days() const;
  // first <= last, at most MAX_HISTORY_DAYS days, real dates.
  bool valid() const;
  // Midnight before the first day and after the last.
  LocalTime start() const;
  LocalTime end() const;
  std::vector<LocalDate> dates() const;

  friend bool operator==(const DayRange&, const DayRange&) = default;
};

// Something a reader of the range should be told about one day's file.
struct HistoryNote {
  enum class File : std::uint8_t { data, alarms };
  enum class Kind : std::uint8_t {
    no_file,        // the day has no such file (no data file: the day is simply absent)
    unreadable,     // there, but could not be read at all
    other_version,  // a header that is not this program's: read by column name
    rows_skipped,   // `count` rows gave nothing
    row_limit,      // only the first `count` rows were read
    other_dates,    // `count` rows of another date, left out
  };
  LocalDate day{};
  File file = File::data;
  Kind kind = Kind::no_file;
  int count = 0;

  // The catalogue key of its text ("{date}", and "{count}" where it counts).
  std::string_view catalogue_key() const;
  friend bool operator==(const HistoryNote&, const HistoryNote&) = default;
};

struct HistoryData {
  DayRange range;
  // The days' rows in file order, day after day; a day without a data file
  // is absent, and so are rows of another date than their file's.
  std::vector<Sample> samples;
  std::vector<AlarmRow> alarms;
  std::vector<HistoryNote> notes;
  int days_with_data = 0;  // days whose data file gave rows
};

// Room for the rows of the data files of the days `first` to `last`, from
// the files' sizes and the shortest row this program writes, at most
// `max_rows` a day: enough for all, never far more.
std::size_t rows_room(const std::filesystem::path& folder, std::string_view prefix, LocalDate first,
                      LocalDate last, int max_rows = 50000);

// Reads the range's data and alarm files from `folder` (files named by
// DailyStorage for `prefix`), at most `max_rows` rows per file. Only reads;
// never fails: what cannot be read becomes a note.
HistoryData load_history(const std::filesystem::path& folder, std::string_view prefix,
                         DayRange range, int max_rows = 50000);

}  // namespace kaldo
