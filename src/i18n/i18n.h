// The ten interface languages, the message catalogue and its lookup.
// Constant data: safe to call from any thread.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kaldo {

// In the order of the language drop-down list. "PL" is the default.
inline constexpr std::array<std::string_view, 10> LANGUAGES{"PL", "CZ", "SK", "EN", "DE",
                                                            "UA", "LT", "LV", "ET", "HU"};

// Named values for the {name} placeholders of a catalogue text.
using TrArgs = std::vector<std::pair<std::string, std::string>>;

// One of LANGUAGES for any code: upper-cased, "EE" taken for "ET", anything
// unknown (or absent, or empty) becomes "PL". Blanks are not removed.
std::string normalize_language(std::optional<std::string_view> code);

// The text of `key` in `language`, falling back to EN, then PL, then the key.
std::string tr(std::string_view language, std::string_view key);
// As above, with the placeholders filled; on any failure the stored text is
// returned unchanged. An empty list counts as no named values.
std::string tr(std::string_view language, std::string_view key, const TrArgs& args);

}  // namespace kaldo
