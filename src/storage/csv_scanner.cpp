#include "storage/csv_scanner.h"

#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#endif

namespace kaldo {

namespace {

inline bool ends_field(char c) { return c == ';' || c == '\n' || c == '\r'; }

// A day file's rows are short unquoted fields. Their ends are looked for a
// block of bytes at a time: `marks` has a bit for every byte that ends a field
// (with 16-byte blocks, exactly those; with words, maybe a few more, checked
// one by one).
#if defined(__SSE2__) || defined(_M_X64)
constexpr int BLOCK = 16;
constexpr int BITS_PER_BYTE = 1;
inline std::uint64_t marks(const char* p) {
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const __m128i found = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(';')),
                                                  _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\n'))),
                                     _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\r')));
  return static_cast<std::uint32_t>(_mm_movemask_epi8(found));
}
#else
constexpr int BLOCK = 8;
constexpr int BITS_PER_BYTE = 8;
constexpr std::uint64_t ONES = 0x0101010101010101ULL;
// The high bit of each byte that is ';' or below 0x0E (the row ends and a few
// other control characters), and maybe of a byte above one of those.
inline std::uint64_t marks(const char* p) {
  std::uint64_t word;
  std::memcpy(&word, p, 8);
  const std::uint64_t semicolons = word ^ (ONES * ';');
  return (((semicolons - ONES) & ~semicolons) | ((word - ONES * 0x0E) & ~word)) & (ONES * 0x80);
}
#endif

}  // namespace

bool CsvScanner::next_row(std::vector<std::string_view>& fields) {
  fields.clear();
  if (p_ == end_) return false;
  if (*p_ != '\n' && *p_ != '\r') {
    for (;;) {
      if (take_plain_fields(fields)) break;
      fields.push_back(p_ != end_ && *p_ == '"' ? quoted_field() : plain_field());
      if (p_ == end_) return true;
      if (*p_ != ';') break;
      ++p_;
    }
    if (p_ == end_) return true;
  }
  // One row end: "\r\n", "\r" or "\n".
  if (*p_++ == '\r' && p_ != end_ && *p_ == '\n') ++p_;
  return true;
}

bool CsvScanner::take_plain_fields(std::vector<std::string_view>& fields) {
  // The first byte is the lowest bit of a word's marks on little-endian only.
  if constexpr (BITS_PER_BYTE == 8 && std::endian::native != std::endian::little) return false;
  char* const end = end_;
  char* field = p_;
  char* block = p_;         // the bytes `found` is about
  char* next = p_;          // the block after them
  std::uint64_t found = 0;  // marks at or after `field`
  for (;;) {
    if (field == end || *field == '"') break;
    for (;;) {
      if (found == 0) {
        if (end - next < BLOCK) {  // the rest goes byte by byte
          p_ = field;
          return false;
        }
        block = next;
        found = marks(block);
        next += BLOCK;
        continue;
      }
      char* const at = block + std::countr_zero(found) / BITS_PER_BYTE;
      found &= found - 1;
      if (BITS_PER_BYTE == 8 && !ends_field(*at)) continue;  // words have stray marks
      fields.emplace_back(field, static_cast<std::size_t>(at - field));
      if (*at != ';') {
        p_ = at;
        return true;
      }
      field = at + 1;
      break;
    }
  }
  p_ = field;
  return false;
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
