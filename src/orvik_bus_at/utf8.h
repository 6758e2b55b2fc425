// Lenient UTF-8 decoding for text that arrives from the line.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace kaldo {

// The bytes as well-formed UTF-8: each maximal ill-formed subsequence becomes
// one U+FFFD (the Unicode Standard's recommended practice, as in WHATWG's
// decoder); everything else, U+0000 included, is kept. Never fails.
std::string decode_utf8_lossy(std::span<const std::uint8_t> bytes);

}  // namespace kaldo
