#include "app/glyphs.h"

#include <QFontMetrics>
#include <map>

#include "chart/gui/ui_fonts.h"

namespace kaldo {

namespace {

struct Substitute {
  char32_t symbol;
  const char* stand_in;
};
// Symbols the window shows, with what to show when no font can draw them.
constexpr Substitute SUBSTITUTES[] = {
    {U'●', "•"}, {U'▶', ">"},   {U'◀', "<"}, {U'■', ""}, {U'✓', ""},
    {U'−', "-"}, {U'…', "..."}, {U'—', "-"}, {U'°', ""},
};

}  // namespace

bool has_glyph(char32_t ch) {
  static std::map<char32_t, bool> known;
  if (auto it = known.find(ch); it != known.end()) return it->second;
  // The interface font with font merging on, as the labels draw it: its
  // metrics answer for the font and for every fallback the system would
  // use. The fallbacks are looked up by the system's own character maps and
  // only a font that has the glyph gets loaded, where asking each installed
  // family loads every one of them.
  QFont font = ui_font(UI_FONT_FAMILY, 9);
  font.setStyleStrategy(QFont::PreferDefault);
  const bool found = QFontMetrics(font).inFontUcs4(ch);
  known[ch] = found;
  return found;
}

QString glyph_safe(const QString& text) {
  QString out = text;
  for (const auto& s : SUBSTITUTES) {
    const QString symbol = QString::fromUcs4(&s.symbol, 1);
    if (!out.contains(symbol) || has_glyph(s.symbol)) continue;
    out.replace(symbol, QString::fromUtf8(s.stand_in));
  }
  // A removed marker leaves its blanks behind ("■  STOP" -> "  STOP").
  if (out != text) {
    qsizetype i = 0;
    while (i < out.size() && out[i].isSpace()) ++i;
    out.remove(0, i);
  }
  return out;
}

}  // namespace kaldo
