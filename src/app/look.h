// Colours that several parts of the window share, as "#rrggbb" text.
#pragma once

namespace kaldo {

// An alarm's text and marks: table rows, event entries, the status dot.
inline constexpr const char* ALARM_RED = "#d11e1e";
// Behind white text: the alarm banners and the acknowledge button.
inline constexpr const char* ALARM_RED_BACKGROUND = "#c62828";

}  // namespace kaldo
