#include "orvik_bus_at/utf8.h"

namespace kaldo {
namespace {

constexpr char REPLACEMENT[] = "\xEF\xBF\xBD";

}  // namespace

std::string decode_utf8_lossy(std::span<const std::uint8_t> bytes) {
  std::string out;
  out.reserve(bytes.size());
  std::size_t i = 0;
  const std::size_t n = bytes.size();
  while (i < n) {
    const std::uint8_t lead = bytes[i];
    if (lead < 0x80) {
      out.push_back(static_cast<char>(lead));
      ++i;
      continue;
    }
    // Continuation count and the allowed range of the second byte, which is
    // where overlong forms, surrogates and values past U+10FFFF are excluded.
    std::size_t need = 0;
    std::uint8_t low = 0x80;
    std::uint8_t high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
      need = 1;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      need = 2;
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      need = 3;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    } else {
      out += REPLACEMENT;  // 80..C1 and F5..FF never start a sequence
      ++i;
      continue;
    }
    std::size_t k = 1;
    for (; k <= need; ++k) {
      if (i + k >= n) break;
      const std::uint8_t b = bytes[i + k];
      if (b < low || b > high) break;
      low = 0x80;
      high = 0xBF;
    }
    if (k <= need) {
      // The lead and the continuations that were still possible form one
      // maximal subpart; the byte that broke it is looked at afresh.
      out += REPLACEMENT;
      i += k;
      continue;
    }
    out.append(reinterpret_cast<const char*>(bytes.data() + i), need + 1);
    i += need + 1;
  }
  return out;
}

}  // namespace kaldo
