// Symbols that never show as boxes: where no installed font can draw one of
// the window's symbols, a plain stand-in takes its place.
#pragma once

#include <QString>

namespace kaldo {

// True when the interface font, or a font the system falls back on for it,
// has a glyph for the character.
bool has_glyph(char32_t ch);

// The text with each symbol that no installed font can draw replaced by a
// plain stand-in ("◀" by "<") or left out ("■").
QString glyph_safe(const QString& text);

}  // namespace kaldo
