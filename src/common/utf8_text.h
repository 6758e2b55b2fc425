// UTF-8 as the program's files hold it.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

namespace kaldo {

// The byte-order mark that starts the day files (and that the settings file
// must not have).
inline constexpr std::string_view UTF8_BOM = "\xEF\xBB\xBF";

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF, no
// sequence cut short.
bool is_valid_utf8(std::string_view text);

// Every one of the texts is valid UTF-8 (a row's fields, say).
bool all_valid_utf8(std::span<const std::string_view> texts);

// Valid UTF-8 that stays on one line and shows as written: no control
// characters (C0, DEL, C1; tabs and line feeds included) and no line or
// paragraph separator. A person's name or comment in a file's cell.
bool is_single_line_text(std::string_view text);

// The number of characters (code points) of valid UTF-8.
std::size_t utf8_length(std::string_view text);

}  // namespace kaldo
