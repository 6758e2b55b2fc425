#include "orvik_bus_at/utf8.h"

#include <gtest/gtest.h>

#include <string>

#include "hex.h"

namespace kaldo {
namespace {

using namespace std::string_literals;
using test::hex;

#define R "\uFFFD"

TEST(DecodeUtf8Lossy, OneReplacementPerMaximalSubpart) {
  const struct {
    const char* name;
    const char* bytes;
    std::string text;
  } cases[] = {
      {"truncated at end", "4B C3", "K" R},
      {"never a lead byte", "FF FE", R R},
      // The Unicode Standard's examples of the recommended practice.
      {"non-shortest forms", "C0 AF E0 80 BF F0 81 82 41", R R R R R R R R "A"},
      {"surrogates", "ED A0 80 ED BF BF ED AF 41", R R R R R R R R "A"},
      {"other ill-formed", "F4 91 92 93 FF 41 80 BF 42", R R R R R "A" R R "B"},
      {"truncated sequences", "E1 80 E2 F0 91 92 F1 BF 41", R R R R "A"},
      {"mixed", "61 F1 80 80 E1 80 C2 62 80 63 80 BF 64", "a" R R R "b" R "c" R R "d"},
      // Well-formed text is kept, U+0000 and the extremes included.
      {"ascii with nul", "61 00 62", "a\0b"s},
      {"two-byte", "C5 BC C3 B3 C5 82 77", "żółw"},
      {"three-byte", "E2 82 AC E0 A0 80 ED 9F BF", "\u20AC\u0800\uD7FF"},
      {"four-byte", "F0 90 80 80 F4 8F BF BF", "\U00010000\U0010FFFF"},
      {"past U+10FFFF", "F4 90 80 80", R R R R},
      {"overlong nul", "C0 80", R R},
      {"cut before ascii", "E2 82 41", R "A"},
      {"empty", "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(decode_utf8_lossy(hex(c.bytes)), c.text) << c.name;
  }
}

#undef R

}  // namespace
}  // namespace kaldo
