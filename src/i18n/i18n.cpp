#include "i18n/i18n.h"

#include <algorithm>
#include <cctype>

#include "i18n/catalogue.h"

namespace kaldo {

namespace {

constexpr std::pair<std::string_view, std::string_view> ALIASES[] = {{"EE", "ET"}};

Catalogue build_catalogue() {
  using namespace i18n_detail;
  Catalogue t{{"PL", texts_pl()}, {"CZ", texts_cz()}, {"SK", texts_sk()}, {"EN", texts_en()},
              {"DE", texts_de()}, {"UA", texts_ua()}, {"LT", texts_lt()}, {"LV", texts_lv()},
              {"ET", texts_et()}, {"HU", texts_hu()}};
  for (const auto& [lang, hint] : hints()) t[lang]["chart_hint"] = hint;
  return t;
}

const std::string* lookup(const Catalogue& t, std::string_view lang, std::string_view key) {
  const auto l = t.find(lang);
  if (l == t.end()) return nullptr;
  const auto k = l->second.find(key);
  return k == l->second.end() ? nullptr : &k->second;
}

// {name} placeholders filled from args; "{{" and "}}" stand for one brace.
// Returns false on an unpaired brace or a name without a value.
bool fill(const std::string& text, const TrArgs& args, std::string& out) {
  out.clear();
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '{') {
      if (i + 1 < text.size() && text[i + 1] == '{') {
        out += '{';
        ++i;
        continue;
      }
      const auto close = text.find('}', i + 1);
      if (close == std::string::npos) return false;
      const std::string_view name(text.data() + i + 1, close - i - 1);
      const auto arg = std::find_if(args.begin(), args.end(),
                                    [&](const auto& a) { return a.first == name; });
      if (arg == args.end()) return false;
      out += arg->second;
      i = close;
    } else if (c == '}') {
      if (i + 1 < text.size() && text[i + 1] == '}') {
        out += '}';
        ++i;
        continue;
      }
      return false;
    } else {
      out += c;
    }
  }
  return true;
}

}  // namespace

const Catalogue& catalogue() {
  static const Catalogue t = build_catalogue();
  return t;
}

std::string normalize_language(std::optional<std::string_view> code) {
  if (!code || code->empty()) return "PL";
  std::string up(*code);
  std::transform(up.begin(), up.end(), up.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  for (const auto& [alias, target] : ALIASES)
    if (up == alias) up = target;
  for (const auto lang : LANGUAGES)
    if (up == lang) return up;
  return "PL";
}

std::string tr(std::string_view language, std::string_view key) {
  const Catalogue& t = catalogue();
  const std::string lang = normalize_language(language);
  for (const std::string_view l : {std::string_view(lang), std::string_view("EN"), std::string_view("PL")})
    if (const std::string* text = lookup(t, l, key)) return *text;
  return std::string(key);
}

std::string tr(std::string_view language, std::string_view key, const TrArgs& args) {
  std::string text = tr(language, key);
  if (args.empty()) return text;
  std::string filled;
  return fill(text, args, filled) ? filled : text;
}

}  // namespace kaldo
