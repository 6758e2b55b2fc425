#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "i18n/catalogue.h"
#include "i18n/i18n.h"
#include "i18n/placeholders.h"

namespace kaldo {
namespace {

TEST(NormalizeLanguage, MapsCodesAliasesAndEverythingElse) {
  struct Case {
    std::optional<std::string_view> code;
    std::string_view expected;
  };
  const Case cases[] = {
      {std::nullopt, "PL"}, {"", "PL"},   {"ee", "ET"},  {"EE", "ET"},  {"eE", "ET"},
      {"en", "EN"},         {"En", "EN"}, {" en", "PL"}, {"en ", "PL"}, {"EN\n", "PL"},
      {"cs", "PL"},         {"uk", "PL"}, {"EEE", "PL"}, {"E", "PL"},   {"xx", "PL"},
      {"ua", "UA"},         {"hu", "HU"}, {"PL", "PL"},  {"ĘE", "PL"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(normalize_language(c.code), c.expected) << "code: " << c.code.value_or("<absent>");
  for (const auto lang : LANGUAGES) {
    std::string lower(lang);
    for (char& ch : lower) ch = static_cast<char>(ch - 'A' + 'a');
    EXPECT_EQ(normalize_language(lower), lang);
    EXPECT_EQ(normalize_language(lang), lang);
  }
}

TEST(Tr, UnknownKeyIsReturnedAsItIs) {
  for (const std::string_view lang :
       {"PL", "CZ", "SK", "EN", "DE", "UA", "LT", "LV", "ET", "HU", "ee", "xx", ""}) {
    EXPECT_EQ(tr(lang, "no_such_key"), "no_such_key") << lang;
    EXPECT_EQ(tr(lang, "no_such_{model}", {{"model", "M"}}), "no_such_M") << lang;
    EXPECT_EQ(tr(lang, ""), "") << lang;
  }
}

TEST(Tr, LanguageCodeIsNormalised) {
  for (const std::string_view key : {"save", "start_logging", "chart_24h", "connected_event"}) {
    EXPECT_EQ(tr("xx", key), tr("PL", key)) << key;
    EXPECT_EQ(tr(" en", key), tr("PL", key)) << key;
    EXPECT_EQ(tr("", key), tr("PL", key)) << key;
    EXPECT_EQ(tr("ee", key), tr("ET", key)) << key;
    EXPECT_EQ(tr("de", key), tr("DE", key)) << key;
  }
  EXPECT_EQ(tr("xx", "save"), "Zapisz");
  EXPECT_EQ(tr("ee", "save"), "Salvesta");
}

TEST(Tr, FillsPlaceholdersOnlyWhenAllCanBeFilled) {
  struct Case {
    const char* what;
    TrArgs args;
    std::string_view expected;
  };
  const Case cases[] = {
      {"both", {{"model", "KALDO8"}, {"port", "COM3"}}, "Połączono KALDO8 na COM3"},
      {"any order", {{"port", "COM3"}, {"model", "KALDO8"}}, "Połączono KALDO8 na COM3"},
      {"extra ignored",
       {{"path", "x"}, {"model", "KALDO8"}, {"port", "COM3"}},
       "Połączono KALDO8 na COM3"},
      {"model only", {{"model", "KALDO8"}}, "Połączono {model} na {port}"},
      {"none matching", {{"name", "x"}}, "Połączono {model} na {port}"},
      {"no arguments", {}, "Połączono {model} na {port}"},
      {"values not rescanned", {{"model", "{port}"}, {"port", "}{"}}, "Połączono {port} na }{"},
      {"empty values", {{"model", ""}, {"port", ""}}, "Połączono  na "},
  };
  for (const auto& c : cases) EXPECT_EQ(tr("PL", "connected_event", c.args), c.expected) << c.what;

  EXPECT_EQ(tr("PL", "connected_event"), "Połączono {model} na {port}");
  EXPECT_EQ(tr("DE", "connected_event", {{"model", "KALDO8"}, {"port", "COM3"}}),
            "KALDO8 an COM3 verbunden");
  EXPECT_EQ(tr("EN", "folder_changed", {{"path", "C:\\Data {1}"}}),
            "Save folder changed: C:\\Data {1}");
  EXPECT_EQ(tr("HU", "saved_copy", {{"name", "KALDO8_2026-01-31.csv"}}),
            "Másolat mentve: KALDO8_2026-01-31.csv");
}

TEST(Tr, TextWithoutPlaceholdersIgnoresArguments) {
  for (const auto lang : LANGUAGES) {
    EXPECT_EQ(tr(lang, "demo_mode", {{"model", "x"}}), tr(lang, "demo_mode")) << lang;
    EXPECT_EQ(tr(lang, "threshold_range", {{"path", "x"}, {"name", "y"}}),
              tr(lang, "threshold_range"))
        << lang;
  }
}

TEST(Tr, ChartHintIsAnOrdinaryKey) {
  const Texts& hints = i18n_detail::hints();
  ASSERT_EQ(hints.size(), LANGUAGES.size());
  for (const auto lang : LANGUAGES) {
    ASSERT_TRUE(hints.contains(lang)) << lang;
    EXPECT_EQ(tr(lang, "chart_hint"), hints.find(lang)->second) << lang;
  }
  EXPECT_EQ(tr("ee", "chart_hint"), "hiireratas = suum  |  lohista = nihuta");
  EXPECT_EQ(tr("xx", "chart_hint"), "kółko myszy = zoom  |  przeciągnij = przewijanie");
}

TEST(FillPlaceholders, RefusesWhatItCannotFill) {
  const TrArgs args{{"a", "x"}, {"b", "yy"}, {"", "empty"}};
  struct Case {
    std::string_view text;
    std::optional<std::string_view> expected;
  };
  const Case cases[] = {
      {"", ""},
      {"plain", "plain"},
      {"{a}", "x"},
      {"<{a}{b}{a}>", "<xyyx>"},
      {"{{a}}", "{a}"},
      {"{{{a}}}", "{x}"},
      {"{", std::nullopt},
      {"}", std::nullopt},
      {"{a", std::nullopt},
      {"a}", std::nullopt},
      {"{a}}", std::nullopt},
      {"{{a}", std::nullopt},
      {"{}", std::nullopt},
      {"{c}", std::nullopt},
      {"{A}", std::nullopt},
      {"{a{b}", std::nullopt},
      {"{ a}", std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(i18n_detail::fill_placeholders(c.text, args), c.expected) << "text: " << c.text;
}

}  // namespace
}  // namespace kaldo
