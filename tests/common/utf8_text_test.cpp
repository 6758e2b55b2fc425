#include "common/utf8_text.h"

#include <gtest/gtest.h>

#include <string>

namespace kaldo {
namespace {

TEST(Utf8Text, StrictUtf8) {
  const struct {
    const char* name;
    std::string bytes;
    bool valid;
  } cases[] = {
      {"empty", "", true},
      {"ASCII", "Data;Czas;S1_C\r\n", true},
      {"two bytes", "\xC5\x81", true},           // Ł
      {"three bytes", "\xE2\x82\xAC", true},     // €
      {"four bytes", "\xF0\x9F\x99\x82", true},  // 🙂
      {"lowest of each length", std::string("\x00\xC2\x80\xE0\xA0\x80\xF0\x90\x80\x80", 10), true},
      {"highest of each length", "\x7F\xDF\xBF\xEF\xBF\xBF\xF4\x8F\xBF\xBF", true},
      {"around the surrogates", "\xED\x9F\xBF\xEE\x80\x80", true},  // U+D7FF, U+E000
      {"stray continuation", "\x80", false},
      {"invalid byte", "\xFF", false},
      {"overlong two bytes", "\xC0\xAF", false},
      {"overlong two bytes, highest", "\xC1\xBF", false},
      {"overlong three bytes", "\xE0\x80\xAF", false},
      {"overlong three bytes, highest", "\xE0\x9F\xBF", false},
      {"overlong four bytes", "\xF0\x8F\xBF\xBF", false},
      {"surrogate, lowest", "\xED\xA0\x80", false},
      {"surrogate, highest", "\xED\xBF\xBF", false},
      {"above U+10FFFF", "\xF4\x90\x80\x80", false},
      {"lead byte past F4", "\xF5\x80\x80\x80", false},
      {"two bytes cut at the end", "abc\xC5", false},
      {"three bytes cut at the end", "\xE2\x82", false},
      {"four bytes cut at the end", "\xF0\x9F\x99", false},
      {"cut in the middle", "B\xC5;\xC4\x84", false},
      {"lead byte followed by ASCII",
       "\xC5"
       "A",
       false},
      // Past a run of ASCII longer than a word, the checks still apply.
      {"after sixteen ASCII bytes", "0123456789abcdef\xC5", false},
      {"after seventeen ASCII bytes", "0123456789abcdefg\xC5\x81", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(is_valid_utf8(c.bytes), c.valid);
  }
}

}  // namespace
}  // namespace kaldo
