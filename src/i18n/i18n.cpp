#include "i18n/i18n.h"

#include "i18n/catalogue.h"
#include "i18n/placeholders.h"

namespace kaldo {

namespace {

constexpr std::pair<std::string_view, std::string_view> ALIASES[] = {{"EE", "ET"}};

Catalogue build_catalogue() {
  using namespace i18n_detail;
  Catalogue t{{"PL", texts_pl()}, {"CZ", texts_cz()}, {"SK", texts_sk()}, {"EN", texts_en()},
              {"DE", texts_de()}, {"UA", texts_ua()}, {"LT", texts_lt()}, {"LV", texts_lv()},
              {"ET", texts_et()}, {"HU", texts_hu()}};
  for (const auto& [lang, hint] : hints()) t[lang]["chart_hint"] = hint;
  for (const FeatureTexts* feature :
       {&texts_live_state(), &texts_alarms(), &texts_dialogs(), &texts_files(), &texts_history(),
        &texts_settings(), &texts_one_writer(), &texts_autostart(), &texts_leaving(),
        &texts_probes(), &texts_year(), &texts_reports(), &texts_records(), &texts_notify(),
        &texts_demo_chart(), &texts_mqtt()}) {
    for (const auto& [key, by_language] : *feature) {
      for (const auto& [lang, text] : by_language) t[lang][key] = text;
    }
  }
  return t;
}

const std::string* lookup(const Catalogue& t, std::string_view lang, std::string_view key) {
  const auto l = t.find(lang);
  if (l == t.end()) return nullptr;
  const auto k = l->second.find(key);
  return k == l->second.end() ? nullptr : &k->second;
}

}  // namespace

const Catalogue& catalogue() {
  static const Catalogue t = build_catalogue();
  return t;
}

std::string normalize_language(std::optional<std::string_view> code) {
  if (!code || code->empty()) return "PL";
  // ASCII only, so that the result never depends on the process locale.
  std::string up(*code);
  for (char& c : up)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  for (const auto& [alias, target] : ALIASES)
    if (up == alias) up = target;
  for (const auto lang : LANGUAGES)
    if (up == lang) return up;
  return "PL";
}

std::string tr(std::string_view language, std::string_view key) {
  const Catalogue& t = catalogue();
  const std::string lang = normalize_language(language);
  for (const std::string_view l :
       {std::string_view(lang), std::string_view("EN"), std::string_view("PL")})
    if (const std::string* text = lookup(t, l, key)) return *text;
  return std::string(key);
}

std::string tr(std::string_view language, std::string_view key, const TrArgs& args) {
  std::string text = tr(language, key);
  if (args.empty()) return text;
  auto filled = i18n_detail::fill_placeholders(text, args);
  return filled ? *std::move(filled) : text;
}

}  // namespace kaldo
