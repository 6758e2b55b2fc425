// The audit trail: one file a day, "<prefix>_AUDYT_<YYYY-MM-DD>.csv" in the
// data folder, of every change of a user choice: who changed which setting
// from what to what, and when. Same text layout as the day files (mark,
// header, ";", decimal comma, "\n", fields quoted as needed); rows are only
// appended, and each change is on the disk before the call returns, so that
// it can be made only once it is recorded.
#pragma once

#include <array>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/local_time.h"

namespace kaldo {

// "Data", "Czas", "Konto", "Ustawienie", "Stara_wartosc", "Nowa_wartosc".
const std::array<std::string, 6>& audit_file_columns();

struct AuditRow {
  LocalTime time{};
  std::string account;  // the operating system's user
  std::string setting;  // "interval_seconds", "S3_high", ... (settings/settings_audit.h)
  std::string old_value;
  std::string new_value;
  bool operator==(const AuditRow&) const = default;
};

// Appends `rows` to the audit file of the date of the first row's time in
// `folder` (created when missing; a new file gets the mark and the header)
// in one write and one commit: the file then holds all of them or, after a
// failure, none. Throws FileError with the system's message.
void append_audit_rows(const std::filesystem::path& folder, std::string_view prefix,
                       std::span<const AuditRow> rows);

struct AuditReading {
  std::vector<AuditRow> rows;
  bool readable = false;    // the file could be read (it may still hold no rows)
  int unreadable_rows = 0;  // rows that could not be read: cut short, not UTF-8, no time
};

// The rows of one audit file, in file order. Never throws: a missing file
// is not readable, a damaged row is counted and passed over.
AuditReading load_audit_rows(const std::filesystem::path& path);

}  // namespace kaldo
