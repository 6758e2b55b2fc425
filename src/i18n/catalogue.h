// The message catalogue: one table of texts per language, each in a file of
// its own (catalogue_<code>.cpp); the chart hints and the texts of later
// features (texts_<feature>.cpp, all languages together) are merged in.
#pragma once

#include <map>
#include <string>
#include <string_view>

namespace kaldo {

// The maker's addresses, the same in every language.
inline constexpr const char* WEBSITE = "https://orvik.example";
inline constexpr const char* EMAIL = "support@orvik.example";

using Texts = std::map<std::string, std::string, std::less<>>;
using Catalogue = std::map<std::string, Texts, std::less<>>;

// Every language's texts, with the chart hints merged in under "chart_hint".
// Built once, on first use; constant afterwards.
const Catalogue& catalogue();

namespace i18n_detail {
const Texts& texts_pl();
const Texts& texts_cz();
const Texts& texts_sk();
const Texts& texts_en();
const Texts& texts_de();
const Texts& texts_ua();
const Texts& texts_lt();
const Texts& texts_lv();
const Texts& texts_et();
const Texts& texts_hu();
// Language code -> chart hint.
const Texts& hints();

// The texts of one feature with all ten languages side by side: key ->
// language code -> text. Each lives in a texts_<feature>.cpp of its own and
// is merged into the catalogue once.
using FeatureTexts = std::map<std::string, Texts, std::less<>>;
const FeatureTexts& texts_live_state();
const FeatureTexts& texts_alarms();
const FeatureTexts& texts_dialogs();
const FeatureTexts& texts_files();
const FeatureTexts& texts_history();
const FeatureTexts& texts_settings();
const FeatureTexts& texts_one_writer();
const FeatureTexts& texts_autostart();
const FeatureTexts& texts_demo_chart();
const FeatureTexts& texts_leaving();
const FeatureTexts& texts_probes();
const FeatureTexts& texts_year();
const FeatureTexts& texts_reports();
const FeatureTexts& texts_records();
const FeatureTexts& texts_notify();
const FeatureTexts& texts_mqtt();
}  // namespace i18n_detail

}  // namespace kaldo
