// Whole-catalogue checks: every language against the Polish table.
#include "i18n/catalogue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "i18n/i18n.h"

namespace kaldo {
namespace {

bool contains(std::string_view s, std::string_view part) {
  return s.find(part) != std::string_view::npos;
}

const Texts& texts(std::string_view lang) {
  static const Texts none;
  const auto it = catalogue().find(lang);
  return it == catalogue().end() ? none : it->second;
}

// The stored text, or "" when the key is missing (reported by the key test).
std::string_view text_of(std::string_view lang, std::string_view key) {
  const Texts& t = texts(lang);
  const auto it = t.find(key);
  return it == t.end() ? std::string_view() : std::string_view(it->second);
}

std::optional<std::u32string> decode_utf8(std::string_view s) {
  std::u32string out;
  for (std::size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    const int len = b < 0x80           ? 1
                    : (b >> 5) == 0x6  ? 2
                    : (b >> 4) == 0xE  ? 3
                    : (b >> 3) == 0x1E ? 4
                                       : 0;
    if (len == 0 || i + len > s.size()) return std::nullopt;
    char32_t cp = len == 1 ? b : b & (0x7F >> len);
    for (int k = 1; k < len; ++k) {
      const auto c = static_cast<unsigned char>(s[i + k]);
      if ((c >> 6) != 0x2) return std::nullopt;
      cp = (cp << 6) | (c & 0x3F);
    }
    const char32_t min[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < min[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
    out += cp;
    i += len;
  }
  return out;
}

bool is_cyrillic(char32_t c) { return c >= 0x400 && c <= 0x4FF; }
bool is_latin(char32_t c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
         (c >= 0xC0 && c <= 0x24F && c != 0xD7 && c != 0xF7);
}

// Lower-case letters of the scripts the catalogue uses.
bool is_lower(char32_t c) {
  if (c >= 'a' && c <= 'z') return true;
  if (c >= 0xDF && c <= 0xFF) return c != 0xF7;
  if (c >= 0x100 && c <= 0x137) return c % 2 == 1;
  if (c >= 0x139 && c <= 0x148) return c % 2 == 0;
  if (c >= 0x14A && c <= 0x177) return c % 2 == 1;
  if (c >= 0x179 && c <= 0x17E) return c % 2 == 0;
  if (c == 0x138 || c == 0x149 || c == 0x17F) return true;
  if (c >= 0x430 && c <= 0x45F) return true;
  if (c >= 0x460 && c <= 0x4FF) return c % 2 == 1;
  return false;
}

bool has_letters_no_lower(std::string_view s) {
  const auto cps = decode_utf8(s);
  if (!cps) return false;
  const bool letters = std::any_of(cps->begin(), cps->end(),
                                   [](char32_t c) { return is_latin(c) || is_cyrillic(c); });
  return letters && std::none_of(cps->begin(), cps->end(), is_lower);
}

// The {name} placeholders, sorted; the number of braces must match them.
std::vector<std::string> placeholders(std::string_view s) {
  std::vector<std::string> names;
  for (auto open = s.find('{'); open != std::string_view::npos; open = s.find('{', open + 1)) {
    const auto close = s.find('}', open);
    if (close == std::string_view::npos) break;
    names.emplace_back(s.substr(open, close - open + 1));
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::size_t braces(std::string_view s) {
  return std::count(s.begin(), s.end(), '{') + std::count(s.begin(), s.end(), '}');
}

std::vector<std::string_view> translations() {
  std::vector<std::string_view> langs;
  for (const auto lang : LANGUAGES)
    if (lang != "PL") langs.push_back(lang);
  return langs;
}

TEST(Catalogue, EveryLanguageHasExactlyThePolishKeys) {
  ASSERT_EQ(catalogue().size(), LANGUAGES.size());
  const Texts& pl = texts("PL");
  ASSERT_TRUE(pl.contains("chart_hint"));
  for (const auto lang : LANGUAGES) {
    ASSERT_TRUE(catalogue().contains(lang)) << lang;
    const Texts& t = texts(lang);
    for (const auto& [key, text] : pl) EXPECT_TRUE(t.contains(key)) << lang << " lacks " << key;
    for (const auto& [key, text] : t) EXPECT_TRUE(pl.contains(key)) << lang << " adds " << key;
  }
}

TEST(Catalogue, TextsAreCleanUtf8) {
  for (const auto lang : LANGUAGES) {
    for (const auto& [key, text] : texts(lang)) {
      SCOPED_TRACE(std::string(lang) + " " + key);
      const auto cps = decode_utf8(text);
      ASSERT_TRUE(cps.has_value()) << "not UTF-8";
      ASSERT_FALSE(cps->empty());
      EXPECT_NE(cps->front(), U' ');
      EXPECT_NE(cps->back(), U' ');
      EXPECT_TRUE(std::none_of(cps->begin(), cps->end(), [](char32_t c) {
        return c < 0x20 || c == 0x7F || c == 0xA0;
      })) << text;
      // Double blanks belong to the button markers and the hint's bar only.
      std::string rest = text;
      if (rest.starts_with("▶  ") || rest.starts_with("■  ")) rest.erase(0, 5);
      if (key == "chart_hint") {
        const auto bar = rest.find("  |  ");
        if (bar != std::string::npos) rest.replace(bar, 5, "|");
      }
      EXPECT_EQ(rest.find("  "), std::string::npos) << text;
      // A word is all Latin or all Cyrillic: no look-alike letters slipped in.
      bool latin = false, cyrillic = false;
      for (const char32_t c : *cps) {
        latin |= is_latin(c);
        cyrillic |= is_cyrillic(c);
        if (!is_latin(c) && !is_cyrillic(c) && c != '-' && c != '\'') latin = cyrillic = false;
        EXPECT_FALSE(latin && cyrillic) << "mixed scripts in: " << text;
        if (latin && cyrillic) break;
      }
    }
  }
}

TEST(Catalogue, PlaceholdersAreThoseOfPolish) {
  std::set<std::string> names_used;
  for (const auto& [key, text] : texts("PL"))
    for (const auto& p : placeholders(text)) names_used.insert(p.substr(1, p.size() - 2));
  for (const char* name : {"model", "port", "path", "name"})
    EXPECT_TRUE(names_used.count(name)) << name;
  TrArgs values;
  for (const auto& name : names_used) values.emplace_back(name, "<" + name + ">");

  for (const auto lang : LANGUAGES) {
    for (const auto& [key, pl_text] : texts("PL")) {
      SCOPED_TRACE(std::string(lang) + " " + key);
      const std::string_view text = text_of(lang, key);
      const auto names = placeholders(text);
      EXPECT_EQ(names, placeholders(pl_text));
      EXPECT_EQ(braces(text), 2 * names.size()) << text;
      const std::string filled = tr(lang, key, values);
      for (const auto& p : names)
        EXPECT_TRUE(contains(filled, "<" + p.substr(1, p.size() - 2) + ">")) << filled;
      EXPECT_EQ(braces(filled), 0u) << filled;
    }
  }
}

// A feature of a Polish text that every translation keeps. `both_ways`: a
// translation has it only where Polish has it.
struct Pattern {
  const char* what;
  bool (*has)(std::string_view);
  bool both_ways;
};

const Pattern PATTERNS[] = {
    {"play marker",
     [](std::string_view s) { return s.starts_with("▶  ") && s.size() > 5 && s[5] != ' '; }, true},
    {"stop marker",
     [](std::string_view s) { return s.starts_with("■  ") && s.size() > 5 && s[5] != ' '; }, true},
    {"ellipsis ending (opens a dialog)", [](std::string_view s) { return s.ends_with("…"); }, true},
    {"colon ending (label)", [](std::string_view s) { return s.ends_with(":"); }, true},
    {"em dash", [](std::string_view s) { return contains(s, "—"); }, true},
    {"degrees Celsius", [](std::string_view s) { return contains(s, "°C"); }, true},
    {"threshold range", [](std::string_view s) { return contains(s, "-100…300°C"); }, true},
    {"DEMO in Latin letters", [](std::string_view s) { return contains(s, "DEMO"); }, false},
    {"KALDO in Latin letters", [](std::string_view s) { return contains(s, "KALDO"); }, false},
    {"CSV", [](std::string_view s) { return contains(s, "CSV"); }, false},
    {"upper case", has_letters_no_lower, false},
};

TEST(Catalogue, TranslationsKeepThePolishPatterns) {
  const Texts& pl = texts("PL");
  for (const auto& pattern : PATTERNS) {
    bool used = false;
    for (const auto& [key, pl_text] : pl) {
      const bool in_pl = pattern.has(pl_text);
      used |= in_pl;
      for (const auto lang : translations()) {
        const std::string_view text = text_of(lang, key);
        if (in_pl || pattern.both_ways) {
          EXPECT_EQ(pattern.has(text), in_pl) << pattern.what << (in_pl ? " missing: " : " added: ")
                                              << lang << " " << key << " \"" << text << "\"";
        }
      }
    }
    EXPECT_TRUE(used) << "no Polish text has the pattern: " << pattern.what;
  }
  for (const std::string_view key : {"missing_probe", "read_error", "alarm_high", "alarm_low",
                                     "start_logging", "stop_logging", "about", "about_title"})
    EXPECT_TRUE(has_letters_no_lower(text_of("PL", key))) << key;
}

TEST(Catalogue, FixedTextsAreTheSameEverywhere) {
  const std::map<std::string_view, std::string_view> fixed{
      {"fw", "FW:"},    {"auto", "AUTO"},     {"ok", "OK"},
      {"demo", "DEMO"}, {"website", WEBSITE}, {"email", EMAIL},
  };
  for (const auto lang : LANGUAGES) {
    for (const auto& [key, text] : fixed) EXPECT_EQ(tr(lang, key), text) << lang << " " << key;
    EXPECT_TRUE(tr(lang, "copyright").starts_with("© 2026 ORVIK. ")) << lang;
  }
}

TEST(Catalogue, TellingRows) {
  struct Row {
    std::string_view lang, key, text;
  };
  const Row rows[] = {
      {"CZ", "start_logging", "▶  SPUSTIT ZÁZNAM"},
      {"SK", "start_logging", "▶  SPUSTIŤ ZÁZNAM"},
      {"DE", "start_logging", "▶  AUFZEICHNUNG STARTEN"},
      {"UA", "start_logging", "▶  ПОЧАТИ ЗАПИС"},
      {"LT", "start_logging", "▶  PRADĖTI ĮRAŠYMĄ"},
      {"LV", "start_logging", "▶  SĀKT IERAKSTU"},
      {"ET", "start_logging", "▶  ALUSTA SALVESTAMIST"},
      {"HU", "start_logging", "▶  RÖGZÍTÉS INDÍTÁSA"},
      {"CZ", "demo_mode", "REŽIM DEMO — připojte správné KALDO"},
      {"SK", "demo_mode", "REŽIM DEMO — pripojte správne KALDO"},
      {"DE", "demo_mode", "DEMO-MODUS — gültiges KALDO anschließen"},
      {"UA", "demo_mode", "РЕЖИМ DEMO — підключіть правильний KALDO"},
      {"LT", "demo_mode", "DEMO REŽIMAS — prijunkite tinkamą KALDO"},
      {"LV", "demo_mode", "DEMO REŽĪMS — pievienojiet derīgu KALDO"},
      {"ET", "demo_mode", "DEMO-REŽIIM — ühendage sobiv KALDO"},
      {"HU", "demo_mode", "DEMO MÓD — csatlakoztasson megfelelő KALDO-t"},
      {"CZ", "connected_event", "Připojeno {model} na {port}"},
      {"SK", "connected_event", "Pripojené {model} na {port}"},
      {"DE", "connected_event", "{model} an {port} verbunden"},
      {"UA", "connected_event", "Підключено {model} на {port}"},
      {"LT", "connected_event", "Prisijungta prie {model} per {port}"},
      {"LV", "connected_event", "Savienots {model} ar {port}"},
      {"ET", "connected_event", "Ühendatud {model} pordil {port}"},
      {"HU", "connected_event", "Csatlakoztatva: {model}, {port}"},
      {"UA", "seconds", "с"},
      {"UA", "minute", "хв"},
      {"HU", "minute", "perc"},
      {"UA", "chart_24h", "24 год"},
      {"LT", "chart_24h", "24 val."},
      {"HU", "chart_24h", "24 óra"},
  };
  for (const auto& row : rows)
    EXPECT_EQ(tr(row.lang, row.key), row.text) << row.lang << " " << row.key;

  const std::map<std::string_view, std::string_view> usual{
      {"seconds", "s"}, {"minute", "min"}, {"chart_24h", "24 h"}};
  for (const auto lang : LANGUAGES) {
    for (const auto& [key, text] : usual) {
      const bool listed = std::any_of(std::begin(rows), std::end(rows),
                                      [&](const Row& r) { return r.lang == lang && r.key == key; });
      if (!listed) {
        EXPECT_EQ(tr(lang, key), text) << lang << " " << key;
      }
    }
  }
}

}  // namespace
}  // namespace kaldo
