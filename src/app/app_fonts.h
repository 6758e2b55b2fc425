// Fonts of the window: "Segoe UI" and "Consolas" where Windows has them, the
// nearest installed equivalents elsewhere; and symbols that never show as boxes.
#pragma once

#include <QFont>
#include <QString>

namespace kaldo {

QFont ui_font(double points, bool bold = false);
QFont mono_font(double points);

// True when some installed font has a glyph for the character.
bool has_glyph(char32_t ch);

// The text with each symbol that no installed font can draw replaced by a
// plain stand-in ("◀" by "<") or left out ("🖱").
QString glyph_safe(const QString& text);

}  // namespace kaldo
