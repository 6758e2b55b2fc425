#include "storage/audit_file.h"

#include <cerrno>
#include <memory>
#include <system_error>

#include "common/file_error.h"
#include "common/utf8_text.h"
#include "storage/csv_row_writer.h"
#include "storage/csv_scanner.h"
#include "storage/daily_storage.h"
#include "storage/day_reader.h"
#include "storage/file_ops.h"

namespace kaldo {

namespace {

struct FileCloser {
  void operator()(std::FILE* fp) const { std::fclose(fp); }
};

enum AuditColumn { DATE, TIME, ACCOUNT, SETTING, OLD_VALUE, NEW_VALUE, COLUMNS };

}  // namespace

const std::array<std::string, 6>& audit_file_columns() {
  static const std::array<std::string, 6> columns{"Data",       "Czas",          "Konto",
                                                  "Ustawienie", "Stara_wartosc", "Nowa_wartosc"};
  return columns;
}

void append_audit_rows(const std::filesystem::path& folder, std::string_view prefix,
                       std::span<const AuditRow> rows) {
  if (rows.empty()) return;
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) throw FileError(ec, folder);
  const std::filesystem::path path =
      folder / DailyStorage::day_file_name(prefix, local_date(rows.front().time),
                                           DailyStorage::DayFile::audit);
  errno = 0;
  const std::unique_ptr<std::FILE, FileCloser> fp(file_ops::open(path, "ab"));
  if (!fp) throw FileError::from_errno(path);
  const std::int64_t size = file_ops::length(fp.get());
  if (size < 0) throw FileError::from_errno(path);

  // A row a crash cut short is closed off with six empty fields more, so
  // that it never reads as a change (a name cut to "Mro", say): the reader
  // takes rows of exactly six fields only.
  if (size > 0) {
    if (const std::string repair = row_start_repair(path); !repair.empty()) {
      const std::string mark = (repair.size() > 1 ? "\"" : "") + std::string(";;;;;;\n");
      if (file_ops::write(fp.get(), mark.data(), mark.size()) != mark.size() ||
          !file_ops::commit(fp.get()))
        throw FileError::from_errno(path);
    }
  }
  std::string lead;
  if (size == 0) {
    lead = UTF8_BOM;
    const auto& names = audit_file_columns();
    for (std::size_t i = 0; i < names.size(); ++i) lead += (i ? ";" : "") + names[i];
    lead += '\n';
  }
  std::vector<std::vector<std::string>> lines;
  lines.reserve(rows.size());
  for (const AuditRow& r : rows)
    lines.push_back({format_date(local_date(r.time)), format_time(r.time), r.account, r.setting,
                     r.old_value, r.new_value});
  CsvRowWriter writer(fp.get(), path);
  writer.write_rows(lines, lead);
}

AuditReading load_audit_rows(const std::filesystem::path& path) {
  AuditReading found;
  try {
    std::optional<file_ops::FileBytes> text = file_ops::read_whole(path);
    if (!text) return found;
    std::span<char> body(text->data.get(), text->size);
    if (std::string_view(body.data(), body.size()).starts_with(UTF8_BOM))
      body = body.subspan(UTF8_BOM.size());
    found.readable = true;
    CsvScanner scanner(body);
    std::vector<std::string_view> fields;
    bool first = true;
    bool last_taken = false;
    while (scanner.next_row(fields)) {
      last_taken = false;
      if (fields.empty()) continue;
      if (first) {
        first = false;
        // The header is the program's own; anything else is read as a row.
        if (fields.size() == COLUMNS && fields[DATE] == audit_file_columns()[DATE]) continue;
      }
      const auto time = fields.size() == COLUMNS && all_valid_utf8(fields)
                            ? parse_row_timestamp(fields[DATE], fields[TIME])
                            : std::nullopt;
      if (!time) {
        ++found.unreadable_rows;
        continue;
      }
      found.rows.push_back({*time, std::string(fields[ACCOUNT]), std::string(fields[SETTING]),
                            std::string(fields[OLD_VALUE]), std::string(fields[NEW_VALUE])});
      last_taken = true;
    }
    // A row cut short by a crash inside a quoted field is no row.
    if (scanner.ended_in_open_quote() && last_taken) {
      found.rows.pop_back();
      ++found.unreadable_rows;
    }
  } catch (...) {
    found = {};  // out of memory and the like: nothing rather than a failure
  }
  return found;
}

}  // namespace kaldo
