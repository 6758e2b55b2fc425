// The chart's colours as "#rrggbb" text. COLORS are the probes' own colours
// (S1 to S8), used wherever a probe is shown in colour.
#pragma once

#include <array>
#include <string_view>

namespace kaldo {

// Green, blue, red, violet, orange, cyan, dark blue, grey.
inline constexpr std::array<std::string_view, 8> COLORS{"#17823b", "#2468d8", "#d92929", "#7a3db8",
                                                        "#e07a16", "#159bb5", "#173a7a", "#777777"};
inline constexpr std::string_view GRID = "#d9dde3";
inline constexpr std::string_view TEXT = "#20242a";
inline constexpr std::string_view BG = "#ffffff";

}  // namespace kaldo
