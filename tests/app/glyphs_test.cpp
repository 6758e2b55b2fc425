#include "app/glyphs.h"

#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QFontMetrics>
#include <QStringList>
#include <cstdlib>
#include <string>

namespace kaldo {
namespace {

// "Some installed font can draw it", asked of every family in turn: slow,
// but beyond doubt.
bool some_family_has(char32_t ch) {
  for (const QString& family : QFontDatabase::families()) {
    QFont font(family);
    font.setStyleStrategy(QFont::NoFontMerging);
    if (QFontMetrics(font).inFontUcs4(ch)) return true;
  }
  return false;
}

// CTest runs this file twice: with the installed fonts, and with DejaVu
// alone (KALDO_TEST_FONTS=dejavu), where no font has the mouse symbol.
bool dejavu_only() {
  const char* fonts = std::getenv("KALDO_TEST_FONTS");
  return fonts != nullptr && std::string(fonts) == "dejavu";
}

TEST(Glyphs, HasGlyphAgreesWithEveryInstalledFamily) {
  // The window's symbols, a letter, an emoji and characters no font has.
  const char32_t characters[] = {U'●',    U'▶', U'◀',          U'■',          U'✓',
                                 U'🖱', U'−', U'…',          U'—',          U'°',
                                 U'A',    U'😀', U'\U0001FAE8', U'\U0010FFFD', U'\uE000'};
  for (const char32_t ch : characters) {
    SCOPED_TRACE(QString::number(ch, 16).toStdString());
    EXPECT_EQ(has_glyph(ch), some_family_has(ch));
  }
  EXPECT_TRUE(has_glyph(U'A'));
  EXPECT_FALSE(has_glyph(U'\U0010FFFD'));
  if (dejavu_only()) {
    EXPECT_FALSE(has_glyph(U'🖱'));
  }
}

TEST(Glyphs, GlyphSafeReplacesOnlyWhatNoFontCanDraw) {
  struct Case {
    char32_t symbol;
    const char* text;
    const char* stand_in;  // the text when no font can draw the symbol
  };
  const Case cases[] = {
      {U'◀', "◀ 1 h", "< 1 h"},  {U'▶', "1 h ▶", "1 h >"}, {U'●', "●", "•"},
      {U'■', "■  STOP", "STOP"}, {U'−', "−12,5", "-12,5"}, {U'°', "21,5 °C", "21,5 C"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const QString text = QString::fromUtf8(c.text);
    EXPECT_EQ(glyph_safe(text), has_glyph(c.symbol) ? text : QString::fromUtf8(c.stand_in));
  }
  EXPECT_EQ(glyph_safe("Logger 1.0"), "Logger 1.0");
}

}  // namespace
}  // namespace kaldo
