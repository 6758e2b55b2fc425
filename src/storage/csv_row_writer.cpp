#include "storage/csv_row_writer.h"

#include <cerrno>
#include <memory>
#include <system_error>
#include <vector>

#include "common/file_error.h"
#include "common/utf8_text.h"
#include "storage/csv_scanner.h"
#include "storage/file_ops.h"

namespace kaldo {

namespace {

struct FileCloser {
  void operator()(std::FILE* fp) const { std::fclose(fp); }
};

}  // namespace

void append_csv_field(std::string& line, std::string_view field) {
  if (field.find_first_of(";\"\n\r") == std::string_view::npos) {
    line += field;
    return;
  }
  line += '"';
  for (const char c : field) {
    if (c == '"') line += '"';
    line += c;
  }
  line += '"';
}

std::string row_start_repair(const std::filesystem::path& path) {
  const std::unique_ptr<std::FILE, FileCloser> fp(file_ops::open(path, "rb"));
  if (!fp) return {};
  const std::int64_t size = file_ops::length(fp.get());
  if (size <= 0 || std::fseek(fp.get(), -1, SEEK_END) != 0) return {};
  const int last = std::fgetc(fp.get());
  // A row end at the very end is taken as the end of a row; only a file that
  // stops in the middle of a row (rare) is read through to find its quotes.
  if (last == '\n' || last == '\r' || last == EOF) return {};
  std::vector<char> text(static_cast<std::size_t>(size));
  std::rewind(fp.get());
  if (std::fread(text.data(), 1, text.size(), fp.get()) != text.size()) return "\n";
  std::span<char> body(text);
  if (std::string_view(text.data(), text.size()).starts_with(UTF8_BOM))
    body = body.subspan(UTF8_BOM.size());
  CsvScanner scanner(body);
  std::vector<std::string_view> fields;
  while (scanner.next_row(fields)) {
  }
  return scanner.ended_in_open_quote() ? "\"\n" : "\n";
}

CsvRowWriter::CsvRowWriter(std::FILE* fp, std::filesystem::path path)
    : fp_(fp), path_(std::move(path)) {
  std::setvbuf(fp_, nullptr, _IONBF, 0);
}

void CsvRowWriter::write_row(std::span<const std::string> fields, std::string_view lead) {
  write_lines(std::span<const std::span<const std::string>>(&fields, 1), lead);
}

void CsvRowWriter::write_rows(std::span<const std::vector<std::string>> rows,
                              std::string_view lead) {
  std::vector<std::span<const std::string>> spans(rows.begin(), rows.end());
  write_lines(spans, lead);
}

void CsvRowWriter::write_lines(std::span<const std::span<const std::string>> rows,
                               std::string_view lead) {
  const std::int64_t before = file_ops::length(fp_);
  if (before < 0) throw FileError::from_errno(path_);
  line_.clear();
  if (check_tail_ && before > 0) line_ = row_start_repair(path_);
  line_ += lead;
  for (const std::span<const std::string> fields : rows) {
    for (std::size_t i = 0; i < fields.size(); ++i) {
      if (i != 0) line_ += ';';
      append_csv_field(line_, fields[i]);
    }
    line_ += '\n';
  }

  errno = 0;
  const std::size_t written = file_ops::write(fp_, line_.data(), line_.size());
  if (written == line_.size() && file_ops::commit(fp_)) {
    check_tail_ = false;
    return;
  }
  const int error = errno != 0 ? errno : EIO;
  std::clearerr(fp_);
  // Take the row out again, whole or not: it is not saved. If even that
  // fails, the next row first closes off an unfinished one
  // (row_start_repair) rather than running on from its middle.
  if (written > 0 && !file_ops::truncate(fp_, before)) check_tail_ = true;
  throw FileError(std::error_code(error, std::generic_category()), path_);
}

}  // namespace kaldo
