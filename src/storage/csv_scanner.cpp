#include "storage/csv_scanner.h"

namespace kaldo {

namespace {
inline bool ends_field(char c) { return c == ';' || c == '\n' || c == '\r'; }
}  // namespace

bool CsvScanner::next_row(std::vector<std::string_view>& fields) {
  fields.clear();
  if (p_ == end_) return false;
  if (*p_ != '\n' && *p_ != '\r') {
    for (;;) {
      fields.push_back(p_ != end_ && *p_ == '"' ? quoted_field() : plain_field());
      if (p_ == end_) return true;
      if (*p_ != ';') break;
      ++p_;
    }
  }
  // One row end: "\r\n", "\r" or "\n".
  if (*p_++ == '\r' && p_ != end_ && *p_ == '\n') ++p_;
  return true;
}

std::string_view CsvScanner::plain_field() {
  char* start = p_;
  while (p_ != end_ && !ends_field(*p_)) ++p_;
  return {start, static_cast<std::size_t>(p_ - start)};
}

std::string_view CsvScanner::quoted_field() {
  // The unescaped text is written from the opening quote on; it never catches
  // up with the bytes still to be read.
  char* const start = p_;
  char* out = start;
  ++p_;
  for (;;) {
    if (p_ == end_) {
      open_quote_at_end_ = true;
      break;
    }
    const char c = *p_++;
    if (c != '"') {
      *out++ = c;
      continue;
    }
    if (p_ != end_ && *p_ == '"') {
      *out++ = '"';
      ++p_;
      continue;
    }
    while (p_ != end_ && !ends_field(*p_)) *out++ = *p_++;
    break;
  }
  return {start, static_cast<std::size_t>(out - start)};
}

}  // namespace kaldo
