#include "storage/csv_scanner.h"

#include <bit>
#include <cstdint>
#include <cstring>

namespace kaldo {

namespace {

inline bool ends_field(char c) { return c == ';' || c == '\n' || c == '\r'; }

constexpr std::uint64_t ONES = 0x0101010101010101ULL;
constexpr std::uint64_t HIGH_BITS = 0x8080808080808080ULL;

// Marks the bytes of `word` that are ';' or below 0x0E (the row ends and a few
// other control characters). The lowest mark is exact; marks above it may not be.
inline std::uint64_t separator_candidates(std::uint64_t word) {
  const std::uint64_t semicolons = word ^ (ONES * ';');
  return (((semicolons - ONES) & ~semicolons) | ((word - ONES * 0x0E) & ~word)) & HIGH_BITS;
}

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
  char* const start = p_;
  // A day file is mostly plain fields: look at eight bytes at a time.
  if constexpr (std::endian::native == std::endian::little) {
    while (end_ - p_ >= 8) {
      std::uint64_t word;
      std::memcpy(&word, p_, 8);
      const std::uint64_t marks = separator_candidates(word);
      if (marks == 0) {
        p_ += 8;
        continue;
      }
      p_ += std::countr_zero(marks) / 8;
      if (ends_field(*p_)) return {start, static_cast<std::size_t>(p_ - start)};
      ++p_;  // a tab or the like: part of the field
    }
  }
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
