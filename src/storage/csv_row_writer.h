// The writing side of the day files: field quoting and a row writer that
// only ever leaves whole rows in its file.
#pragma once

#include <cstdio>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kaldo {

// Appends one field: in double quotes, inner quotes doubled, when it holds ';',
// a quote, a line feed or a carriage return; otherwise as it stands.
void append_csv_field(std::string& line, std::string_view field);

// What has to go before the next row appended to the file at `path` so that it
// starts a row of its own: "" when the file ends at a row end, "\n" after an
// unfinished row (left by a crash, say), "\"\n" when that row stopped inside a
// quoted field. "" when the file can't be read.
std::string row_start_repair(const std::filesystem::path& path);

// Appends ';'-separated rows ending in "\n" to a file opened for appending.
// Each row goes to the system in one write and is committed to the storage
// device before write_row returns. A row whose write or commit fails is cut
// off again, so neither the rows before it nor the rows after it are spoilt,
// and a row the disk may not hold is not left to be read back either.
class CsvRowWriter {
 public:
  // `fp` is opened for appending and stays owned by the caller; it is made
  // unbuffered so a failed write leaves nothing behind in the C library.
  CsvRowWriter(std::FILE* fp, std::filesystem::path path);

  // Writes `lead` (a byte-order mark, say) and the row, and commits them.
  // Throws FileError with the system's message; the file then holds what it
  // held before the call (or, when even cutting it back failed, that and
  // whole rows only: the next row first closes off what was left).
  void write_row(std::span<const std::string> fields, std::string_view lead = {});
  // Several rows in one write and one commit: the file holds all of them or
  // none (an audit entry of several settings changed at once).
  void write_rows(std::span<const std::vector<std::string>> rows, std::string_view lead = {});

 private:
  void write_lines(std::span<const std::span<const std::string>> rows, std::string_view lead);

  std::FILE* fp_;
  std::filesystem::path path_;
  bool check_tail_ = true;  // the file's end has to be looked at before the next row
  std::string line_;
};

}  // namespace kaldo
