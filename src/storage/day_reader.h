// Reading a day's data file back into samples.
#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "model/sample.h"

namespace kaldo {

// What a reading of a day file found, for a reader that tells the user.
struct DayFileReport {
  // The file was there and could be read; false too when it was damaged
  // beyond reading (no header, a field too long, a header that is not UTF-8).
  bool readable = false;
  // Its header is this program's own, column for column.
  bool own_header = false;
  int rows = 0;             // rows read after the header (empty lines don't count)
  int unreadable_rows = 0;  // of those, rows that gave nothing
  bool more_rows = false;   // rows past max_rows were left unread
};

// The samples of the data file at `path`, in file order, from at most the
// first `max_rows` rows after the header (empty lines don't count; rows
// without a readable date and time count but give no sample, and so do a row
// that is not UTF-8 and, under this program's own header, a row that a crash
// cut short). Columns are found by their header names. Never fails: a missing
// file, a read error or a field longer than 131,072 characters give an empty
// list. Timestamps have whole seconds. `report`, when given, says what was found.
std::vector<Sample> load_day_samples(const std::filesystem::path& path, int max_rows = 50000,
                                     DayFileReport* report = nullptr);

// The same over a day file's bytes already read (file_ops::read_whole: the
// text must be followed by FileBytes::PADDING readable bytes); the byte-order
// mark is skipped. The bytes may be changed in place.
std::vector<Sample> parse_day_bytes(std::span<char> text, int max_rows = 50000,
                                    DayFileReport* report = nullptr);

// The time of the last readable row of the data file at `path`, found from
// the file's end: only its header and last 64 KiB are read, unless no row
// can be read there. Rows that a crash cut short don't count, as above.
// Absent when the file is missing, unreadable or has no readable row.
std::optional<LocalTime> last_row_time(const std::filesystem::path& path);

// A row's date and time fields as the day files' readers take them
// ("%Y-%m-%d" and "%H:%M:%S"; see day_reader.cpp); absent when unreadable.
std::optional<LocalTime> parse_row_timestamp(std::string_view date_text,
                                             std::string_view time_text);

}  // namespace kaldo
