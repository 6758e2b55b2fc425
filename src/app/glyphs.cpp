#include "app/glyphs.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QStringList>
#include <map>

namespace kaldo {

namespace {

struct Substitute {
  char32_t symbol;
  const char* stand_in;
};
// Symbols the window shows, with what to show when no font can draw them.
constexpr Substitute SUBSTITUTES[] = {
    {U'●', "•"},   {U'▶', ">"}, {U'◀', "<"},   {U'■', ""},  {U'✓', ""},
    {U'🖱', ""}, {U'−', "-"}, {U'…', "..."}, {U'—', "-"}, {U'°', ""},
};

}  // namespace

bool has_glyph(char32_t ch) {
  static std::map<char32_t, bool> known;
  if (auto it = known.find(ch); it != known.end()) return it->second;
  bool found = false;
  for (const QString& family : QFontDatabase::families()) {
    if (QFontMetrics(QFont(family)).inFontUcs4(ch)) {
      found = true;
      break;
    }
  }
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
