#include <gtest/gtest.h>

#ifndef _WIN32
#include <pwd.h>
#include <unistd.h>
#endif

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/file_error.h"
#include "settings/settings.h"
#include "settings_env.h"

namespace kaldo {
namespace {

namespace fs = std::filesystem;
using testing::read_bytes;
using testing::write_bytes;

class LoadSettings : public testing::SettingsEnvTest {};

// A file whose every member differs from the defaults, so that a per-field
// fallback and the whole-file fallback cannot be mistaken for each other.
// Each change replaces one member's JSON text, or drops it (nullopt).
std::string doc(const std::vector<std::pair<std::string, std::optional<std::string>>>& changes) {
  std::vector<std::pair<std::string, std::optional<std::string>>> members = {
      {"data_dir", R"("D:\\Pomiary")"},
      {"interval_seconds", "60"},
      {"language", R"("EN")"},
      {"alarm_sound", "false"},
      {"site_name", R"("Apteka \"Pod Lwem\"")"},
      {"room_name", R"("Chłodnia 2")"},
      {"daily_reports", "false"},
      {"alarms", R"([{"low_enabled": true, "low": 2.0, "high_enabled": true, "high": 8.0}])"},
  };
  for (const auto& [key, value] : changes) {
    bool found = false;
    for (auto& m : members)
      if (m.first == key) m.second = value, found = true;
    if (!found) members.emplace_back(key, value);
  }
  std::string text = "{";
  for (const auto& [key, value] : members) {
    if (!value) continue;
    if (text.size() > 1) text += ", ";
    text += "\"" + key + "\": " + *value;
  }
  return text + "}";
}

// doc() with only the first alarm object replaced.
std::string alarm_doc(const std::string& first_alarm) {
  return doc({{"alarms", "[" + first_alarm + "]"}});
}

AppSettings doc_settings() {
  AppSettings s = AppSettings::defaults();
  s.data_dir = "D:\\Pomiary";
  s.interval_seconds = 60;
  s.language = "EN";
  s.alarm_sound = false;
  s.site_name = "Apteka \"Pod Lwem\"";
  s.room_name = "Chłodnia 2";
  s.daily_reports = false;
  s.alarms[0] = AlarmSetting{true, 2.0, true, 8.0};
  return s;
}

TEST_F(LoadSettings, NoFileGivesTheDefaultsAndCreatesNothing) {
  const AppSettings s = load_settings();
  EXPECT_EQ(s.data_dir, path_to_utf8(root_ / "profile" / "Documents" / "ORVIK" / "KALDO4_LOGGER"));
  EXPECT_EQ(s.interval_seconds, 5);
  EXPECT_EQ(s.language, "PL");
  EXPECT_TRUE(s.alarm_sound);
  EXPECT_TRUE(s.daily_reports);
  EXPECT_EQ(s.site_name, "");
  EXPECT_EQ(s.room_name, "");
  EXPECT_EQ(s.alarms, std::vector<AlarmSetting>(8, AlarmSetting{false, 0.0, false, 100.0}));
  EXPECT_FALSE(fs::exists(root_ / "local"));
}

TEST_F(LoadSettings, ExampleFile) {
  write_bytes(settings_file(), read_bytes(KALDO_SETTINGS_EXAMPLE));
  AppSettings expected = AppSettings::defaults();
  expected.data_dir = "D:\\Pomiary\\Chłodnia 2";
  expected.interval_seconds = 60;
  expected.language = "EN";
  expected.alarm_sound = false;
  expected.site_name = "Apteka Centralna";
  expected.room_name = "Chłodnia 2";
  expected.daily_reports = false;
  expected.alarms[0] = AlarmSetting{true, 2.0, true, 8.0, "Mroźnia 1", true, 5, 0.5};
  expected.alarms[1] = AlarmSetting{false, 0.0, true, 25.5, "Stół \"B\"; regał 2"};
  expected.alarms[2].in_use = false;
  EXPECT_EQ(load_settings(), expected);
}

// One member falls back or converts; everything else still comes from the file.
TEST_F(LoadSettings, PerFieldConversionsAndFallbacks) {
  const auto default_dir = [](AppSettings& s) { s.data_dir = path_to_utf8(default_data_dir()); };
  const auto interval = [](int v) { return [v](AppSettings& s) { s.interval_seconds = v; }; };
  const auto language = [](const char* v) { return [v](AppSettings& s) { s.language = v; }; };
  const auto sound = [](bool v) { return [v](AppSettings& s) { s.alarm_sound = v; }; };
  const auto reports = [](bool v) { return [v](AppSettings& s) { s.daily_reports = v; }; };
  const auto site = [](const char* v) { return [v](AppSettings& s) { s.site_name = v; }; };
  const auto room = [](const char* v) { return [v](AppSettings& s) { s.room_name = v; }; };
  const auto by = [](std::string v) { return [v](AppSettings& s) { s.acknowledged_by = v; }; };
  const auto first_alarm = [](AlarmSetting a) { return [a](AppSettings& s) { s.alarms[0] = a; }; };
  const auto window = [](std::optional<WindowGeometry> g) {
    return [g](AppSettings& s) { s.window = g; };
  };
  const auto low_enabled = [&](bool v) { return first_alarm({v, 0.0, false, 100.0}); };
  const auto low = [&](double v) { return first_alarm({false, v, false, 100.0}); };
  const auto nothing = [](AppSettings&) {};
  // The first probe with one of its newer fields changed.
  const auto probe = [](std::function<void(AlarmSetting&)> f) {
    return [f](AppSettings& s) {
      AlarmSetting a;
      f(a);
      s.alarms[0] = a;
    };
  };
  const auto name = [&](std::string v) { return probe([v](AlarmSetting& a) { a.name = v; }); };
  const auto delay = [&](int v) { return probe([v](AlarmSetting& a) { a.delay_minutes = v; }); };
  const auto hysteresis = [&](double v) {
    return probe([v](AlarmSetting& a) { a.hysteresis = v; });
  };
  const auto json_text = [](const std::string& v) { return "\"" + v + "\""; };
  const std::string forty(40, 'x');
  std::string forty_letters;
  for (int i = 0; i < 40; ++i) forty_letters += "ł";

  struct Case {
    std::string text;
    std::function<void(AppSettings&)> change;
  };
  const Case
      cases
          [] =
              {
                  // Interval: integer conversion, then anything not allowed is 5.
                  {doc({{"interval_seconds", "7"}}), interval(5)},
                  {doc({{"interval_seconds", "60.9"}}), interval(60)},
                  {doc({{"interval_seconds", "900.0"}}), interval(900)},
                  {doc({{"interval_seconds", R"("60")"}}), interval(60)},
                  {doc({{"interval_seconds", R"(" 600\t")"}}), interval(600)},
                  {doc({{"interval_seconds", R"("+10")"}}), interval(10)},
                  {doc({{"interval_seconds", R"("015")"}}), interval(15)},
                  {doc({{"interval_seconds", "true"}}), interval(5)},
                  {doc({{"interval_seconds", "-5.5"}}), interval(5)},
                  {doc({{"interval_seconds", "4294967356"}}), interval(5)},  // 2^32 + 60
                  {doc({{"interval_seconds", "99999999999999999999"}}), interval(5)},
                  {doc({{"interval_seconds", R"("99999999999999999999")"}}), interval(5)},
                  {doc({{"interval_seconds", "1e300"}}), interval(5)},
                  {doc({{"interval_seconds", std::nullopt}}), interval(5)},
                  // Language: normalised text; a non-string is no code.
                  {doc({{"language", R"("ee")"}}), language("ET")},
                  {doc({{"language", R"("en")"}}), language("EN")},
                  {doc({{"language", R"("hU")"}}), language("HU")},
                  {doc({{"language", R"("xx")"}}), language("PL")},
                  {doc({{"language", R"(" EN")"}}), language("PL")},
                  {doc({{"language", R"("")"}}), language("PL")},
                  {doc({{"language", "5"}}), language("PL")},
                  {doc({{"language", "null"}}), language("PL")},
                  {doc({{"language", R"(["EN"])"}}), language("PL")},
                  {doc({{"language", std::nullopt}}), language("PL")},
                  // Folder: only a non-empty string names one.
                  {doc({{"data_dir", R"("")"}}), default_dir},
                  {doc({{"data_dir", "null"}}), default_dir},
                  {doc({{"data_dir", "false"}}), default_dir},
                  {doc({{"data_dir", "0"}}), default_dir},
                  {doc({{"data_dir", "[]"}}), default_dir},
                  {doc({{"data_dir", "{}"}}), default_dir},
                  {doc({{"data_dir", "5"}}), default_dir},
                  {doc({{"data_dir", "true"}}), default_dir},
                  {doc({{"data_dir", R"(["D:\\x"])"}}), default_dir},
                  {doc({{"data_dir", std::nullopt}}), default_dir},
                  {doc({{"data_dir", R"("D:\\Ch\u0142odnia")"}}),
                   [](AppSettings& s) { s.data_dir = "D:\\Chłodnia"; }},
                  {doc({{"data_dir", R"(" D:\\x ")"}}),
                   [](AppSettings& s) { s.data_dir = " D:\\x "; }},
                  // Alarm sound: a truth value; a file from before it existed has it on.
                  {doc({{"alarm_sound", std::nullopt}}), sound(true)},
                  {doc({{"alarm_sound", "true"}}), sound(true)},
                  {doc({{"alarm_sound", "0"}}), sound(false)},
                  {doc({{"alarm_sound", "1"}}), sound(true)},
                  {doc({{"alarm_sound", "null"}}), sound(false)},
                  {doc({{"alarm_sound", R"("")"}}), sound(false)},
                  // Daily reports: a truth value; a file from before them has them on.
                  {doc({{"daily_reports", std::nullopt}}), reports(true)},
                  {doc({{"daily_reports", "1"}}), reports(true)},
                  {doc({{"daily_reports", "null"}}), reports(false)},
                  // Site and room: any string, kept as it is; anything else is no name.
                  {doc({{"site_name", std::nullopt}}), site("")},
                  {doc({{"site_name", "42"}}), site("")},
                  {doc({{"site_name", R"(["Apteka"])"}}), site("")},
                  {doc({{"site_name", R"(" Hala\tA ")"}}), site(" Hala\tA ")},
                  {doc({{"room_name", "null"}}), room("")},
                  {doc({{"room_name", R"("")"}}), room("")},
                  {doc({{"room_name", R"("Komora \u00f3")"}}), room("Komora ó")},
                  // The last acknowledging name: a single line of text short enough for
                  // the alarm file, else none offered.
                  {doc({{"acknowledged_by", R"("Ewa Nowak")"}}), by("Ewa Nowak")},
                  {doc({{"acknowledged_by", R"("Ewa; \"K\"")"}}), by("Ewa; \"K\"")},
                  {doc({{"acknowledged_by", R"("\u0141ukasz")"}}), by("Łukasz")},
                  {doc({{"acknowledged_by", "\"" + std::string(60, 'n') + "\""}}),
                   by(std::string(60, 'n'))},
                  {doc({{"acknowledged_by", "\"" + std::string(61, 'n') + "\""}}), by("")},
                  {doc({{"acknowledged_by", R"("Ewa\nNowak")"}}), by("")},
                  {doc({{"acknowledged_by", R"("Ewa\tNowak")"}}), by("")},
                  {doc({{"acknowledged_by", "5"}}), by("")},
                  {doc({{"acknowledged_by", "null"}}), by("")},
                  {doc({{"acknowledged_by", std::nullopt}}), by("")},
                  // Window: four whole numbers in reach of a desktop, else none; the
                  // file of an older version has none.
                  {doc({{"window", std::nullopt}}), window(std::nullopt)},
                  {doc({{"window", R"({"x": 10, "y": -20, "width": 1200, "height": 700})"}}),
                   window(WindowGeometry{10, -20, 1200, 700, false})},
                  {doc({{"window",
                         R"({"x": -1900, "y": 0, "width": 1420, "height": 900, "maximized": true})"}}),
                   window(WindowGeometry{-1900, 0, 1420, 900, true})},
                  {doc({{"window",
                         R"({"x": 0, "y": 0, "width": 1200.0, "height": 700, "maximized": 1})"}}),
                   window(WindowGeometry{0, 0, 1200, 700, false})},
                  {doc({{"window", R"({"x": 0, "y": 0, "width": 0, "height": 700})"}}),
                   window(std::nullopt)},
                  {doc({{"window", R"({"x": 0, "y": 0, "width": -5, "height": 700})"}}),
                   window(std::nullopt)},
                  {doc({{"window", R"({"x": 0.5, "y": 0, "width": 1200, "height": 700})"}}),
                   window(std::nullopt)},
                  {doc({{"window", R"({"x": 1e12, "y": 0, "width": 1200, "height": 700})"}}),
                   window(std::nullopt)},
                  {doc({{"window", R"({"x": "10", "y": 0, "width": 1200, "height": 700})"}}),
                   window(std::nullopt)},
                  {doc({{"window", R"({"y": 0, "width": 1200, "height": 700})"}}),
                   window(std::nullopt)},
                  {doc({{"window", R"([10, 20, 1200, 700])"}}), window(std::nullopt)},
                  {doc({{"window", "null"}}), window(std::nullopt)},
                  // Alarms: objects by position, anything else a default probe.
                  {doc({{"alarms", R"([{"low": 1}, {"low": 2}, {"low": 3}])"}}),
                   [](AppSettings& s) {
                     s.alarms.assign(8, AlarmSetting{});
                     for (int i = 0; i < 3; ++i) s.alarms[i].low = i + 1;
                   }},
                  {doc({{"alarms", R"([1, {"high": 5}, null, "x", []])"}}),
                   [](AppSettings&
                          s) { s.alarms.assign(8, AlarmSetting{}), s.alarms[1].high = 5; }},
                  {doc({{"alarms", "[{},{},{},{},{},{},{},{},{\"low\": null}]"}}),
                   [](AppSettings& s) { s.alarms.assign(8, AlarmSetting{}); }},
                  {doc({{"alarms", R"("text")"}}),
                   [](AppSettings& s) { s.alarms.assign(8, AlarmSetting{}); }},
                  {doc({{"alarms", R"("")"}}),
                   [](AppSettings& s) { s.alarms.assign(8, AlarmSetting{}); }},
                  {doc({{"alarms", "{}"}}),
                   [](AppSettings& s) { s.alarms.assign(8, AlarmSetting{}); }},
                  {doc({{"alarms", "[]"}}),
                   [](AppSettings& s) { s.alarms.assign(8, AlarmSetting{}); }},
                  {doc({{"alarms", std::nullopt}}),
                   [](AppSettings& s) { s.alarms.assign(8, AlarmSetting{}); }},
                  {alarm_doc(R"({"high_enabled": true})"), first_alarm({false, 0.0, true, 100.0})},
                  {alarm_doc(R"({"unknown": 1})"), first_alarm({})},
                  // Truth value.
                  {alarm_doc(R"({"low_enabled": "false"})"), low_enabled(true)},
                  {alarm_doc(R"({"low_enabled": ""})"), low_enabled(false)},
                  {alarm_doc(R"({"low_enabled": 0})"), low_enabled(false)},
                  {alarm_doc(R"({"low_enabled": -0.0})"), low_enabled(false)},
                  {alarm_doc(R"({"low_enabled": 2})"), low_enabled(true)},
                  {alarm_doc(R"({"low_enabled": 0.5})"), low_enabled(true)},
                  {alarm_doc(R"({"low_enabled": null})"), low_enabled(false)},
                  {alarm_doc(R"({"low_enabled": []})"), low_enabled(false)},
                  {alarm_doc(R"({"low_enabled": [0]})"), low_enabled(true)},
                  {alarm_doc(R"({"low_enabled": {}})"), low_enabled(false)},
                  {alarm_doc(R"({"low_enabled": {"a": 0}})"), low_enabled(true)},
                  // Number conversion.
                  {alarm_doc(R"({"low": " 12.5 "})"), low(12.5)},
                  {alarm_doc(R"({"low": "\t-3\n"})"), low(-3.0)},
                  {alarm_doc(R"({"low": "+1E2"})"), low(100.0)},
                  {alarm_doc(R"({"low": ".5"})"), low(0.5)},
                  {alarm_doc(R"({"low": "5."})"), low(5.0)},
                  {alarm_doc(R"({"low": "1e-400"})"), low(0.0)},
                  {alarm_doc(R"({"low": true})"), low(1.0)},
                  {alarm_doc(R"({"low": false})"), low(0.0)},
                  {alarm_doc(R"({"low": 7})"), low(7.0)},
                  {alarm_doc(R"({"low": 1e-400})"), low(0.0)},
                  {alarm_doc(R"({"high": "-40.25"})"), first_alarm({false, 0.0, false, -40.25})},
                  // Thresholds the alarm dialog would refuse: a value out of its range
                  // gets its default, whether enabled or not; two enabled thresholds out
                  // of order are both at fault and both get theirs.
                  {alarm_doc(R"({"low": -100})"), low(-100.0)},
                  {alarm_doc(R"({"high": "3e2"})"), first_alarm({false, 0.0, false, 300.0})},
                  {alarm_doc(R"({"low": -100.01})"), low(0.0)},
                  {alarm_doc(R"({"low": 18446744073709551615})"), low(0.0)},
                  {alarm_doc(R"({"high": 300.5})"), first_alarm({})},
                  {alarm_doc(R"({"high_enabled": true, "high": "-1e3"})"),
                   first_alarm({false, 0.0, true, 100.0})},
                  {alarm_doc(
                       R"({"low_enabled": true, "low": 400, "high_enabled": true, "high": 50})"),
                   first_alarm({true, 0.0, true, 50.0})},
                  {alarm_doc(R"({"low_enabled": true, "low": 8, "high_enabled": true, "high": 2})"),
                   first_alarm({true, 0.0, true, 100.0})},
                  {alarm_doc(R"({"low_enabled": true, "low": 5, "high_enabled": true, "high": 5})"),
                   first_alarm({true, 0.0, true, 100.0})},
                  // Low's default alone would still be above this high.
                  {alarm_doc(
                       R"({"low_enabled": true, "low": -50, "high_enabled": true, "high": -60})"),
                   first_alarm({true, 0.0, true, 100.0})},
                  // High's default alone would be below this low.
                  {alarm_doc(
                       R"({"low_enabled": true, "low": 250, "high_enabled": true, "high": 400})"),
                   first_alarm({true, 0.0, true, 100.0})},
                  // Out of order with one of them off is no fault.
                  {alarm_doc(
                       R"({"low_enabled": true, "low": 8, "high_enabled": false, "high": 2})"),
                   first_alarm({true, 8.0, false, 2.0})},
                  {doc({{"alarms",
                         R"([{"low_enabled": true, "low": 2, "high_enabled": true, "high": 8},
                          {"high_enabled": true, "high": 500, "low": 3}])"}}),
                   [](AppSettings& s) {
                     s.alarms[1] = {false, 3.0, true, 100.0};
                   }},
                  // Name, in use, delay and hysteresis: newer fields, absent in older
                  // files (today's rules then); a value a dialog refuses gets its default.
                  {alarm_doc(R"({"name": "Mroźnia 1"})"), name("Mroźnia 1")},
                  {alarm_doc(R"({"name": "a;b \"c\""})"), name("a;b \"c\"")},
                  {alarm_doc(R"({"name": "a\nb"})"), name("")},
                  {alarm_doc(R"({"name": "a\u0085b"})"), name("")},
                  {alarm_doc(R"({"name": "a\u0000b"})"), name("")},
                  {alarm_doc("{\"name\": " + json_text(forty) + "}"), name(forty)},
                  {alarm_doc("{\"name\": " + json_text(forty + "x") + "}"), name("")},
                  {alarm_doc("{\"name\": " + json_text(forty_letters) + "}"), name(forty_letters)},
                  {alarm_doc(R"({"name": 5})"), name("")},
                  {alarm_doc(R"({"in_use": false})"),
                   probe([](AlarmSetting& a) { a.in_use = false; })},
                  {alarm_doc(R"({"in_use": 0})"), probe([](AlarmSetting& a) { a.in_use = false; })},
                  {alarm_doc(R"({"delay_min": 60})"), delay(60)},
                  {alarm_doc(R"({"delay_min": "15"})"), delay(15)},
                  {alarm_doc(R"({"delay_min": 7.9})"), delay(7)},
                  {alarm_doc(R"({"delay_min": 61})"), delay(0)},
                  {alarm_doc(R"({"delay_min": -1})"), delay(0)},
                  {alarm_doc(R"({"delay_min": 1e300})"), delay(0)},
                  {alarm_doc(R"({"hysteresis": 5})"), hysteresis(5.0)},
                  {alarm_doc(R"({"hysteresis": 0.25})"), hysteresis(0.25)},
                  {alarm_doc(R"({"hysteresis": 5.01})"), hysteresis(0.0)},
                  {alarm_doc(R"({"hysteresis": -0.5})"), hysteresis(0.0)},
                  // Unknown members are ignored, however deep.
                  {doc({{"extra", R"({"x": [1, 2]})"}}), nothing},
                  {doc({{"extra", std::string(100000, '[') + std::string(100000, ']')}}), nothing},
              };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    write_bytes(settings_file(), c.text);
    AppSettings expected = doc_settings();
    c.change(expected);
    EXPECT_EQ(load_settings(), expected);
  }
}

// Nothing of the file is used, not even the members that could be read.
TEST_F(LoadSettings, WholeFileFallbacks) {
  const std::string bom = "\xEF\xBB\xBF";
  const std::string cases[] = {
      // Interval not convertible.
      doc({{"interval_seconds", R"("abc")"}}),
      doc({{"interval_seconds", "null"}}),
      doc({{"interval_seconds", "[]"}}),
      doc({{"interval_seconds", "{}"}}),
      doc({{"interval_seconds", R"("60.0")"}}),
      doc({{"interval_seconds", R"("")"}}),
      doc({{"interval_seconds", R"("6 0")"}}),
      doc({{"interval_seconds", R"("6_0")"}}),
      doc({{"interval_seconds", "1e400"}}),
      // Threshold not convertible; no NaN or infinity ever gets in.
      alarm_doc(R"({"low": "12,5"})"),
      alarm_doc(R"({"low": null})"),
      alarm_doc(R"({"low": []})"),
      alarm_doc(R"({"high": {}})"),
      alarm_doc(R"({"low": ""})"),
      alarm_doc(R"({"low": "  "})"),
      alarm_doc(R"({"low": "1_000"})"),
      alarm_doc(R"({"low": "1 000"})"),
      alarm_doc(R"({"low": "0x10"})"),
      alarm_doc(R"({"low": "1e"})"),
      alarm_doc(R"({"low": "nan"})"),
      alarm_doc(R"({"low": "inf"})"),
      alarm_doc(R"({"high": "-Infinity"})"),
      alarm_doc(R"({"high": "1e400"})"),
      alarm_doc(R"({"high": 1e400})"),
      alarm_doc(R"({"high": NaN})"),
      alarm_doc(R"({"high": Infinity})"),
      // Alarms of a kind that is no list.
      doc({{"alarms", "null"}}),
      doc({{"alarms", "5"}}),
      doc({{"alarms", "true"}}),
      doc({{"alarms", R"({"0": {"low": 1}})"}}),
      // Not UTF-8, not JSON, not an object.
      bom + doc({}),
      doc({{"data_dir", "\"D:\\\\Ch\xC3\x28odnia\""}}),
      doc({{"data_dir", "\"\xC0\xAF\""}}),          // overlong "/"
      doc({{"data_dir", "\"\xED\xA0\x80\""}}),      // encoded surrogate
      doc({{"data_dir", "\"\xF4\x90\x80\x80\""}}),  // past U+10FFFF
      doc({{"data_dir", R"("\ud800")"}}),           // lone surrogate escape
      doc({}) + "\xFF",
      "",
      " \r\n",
      "[]",
      R"("settings")",
      doc({}).substr(0, 30),
      doc({}) + " x",
      "// saved by hand\n" + doc({}),
      "{'language': 'EN'}",
      doc({{"alarms", std::string(100000, '[')}}),
  };
  for (const std::string& text : cases) {
    SCOPED_TRACE(text);
    write_bytes(settings_file(), text);
    EXPECT_EQ(load_settings(), AppSettings::defaults());
    // The damaged file stays as it was until the next save.
    EXPECT_EQ(read_bytes(settings_file()), text);
  }
}

TEST_F(LoadSettings, UnreadableFileGivesTheDefaults) {
  fs::create_directories(settings_file());  // a folder where the file should be
  EXPECT_EQ(load_settings(), AppSettings::defaults());
}

#ifndef _WIN32
TEST_F(LoadSettings, LocationsFollowTheEnvironment) {
  const passwd* pw = getpwuid(geteuid());
  ASSERT_NE(pw, nullptr);
  const fs::path account_home = pw->pw_dir;
  const fs::path home = root_ / "home";

  struct Case {
    const char* name;
    std::optional<std::string> local_appdata, user_profile, home_var;
    fs::path settings_base, data_base;  // the folders the two paths hang under
  };
  const Case cases[] = {
      {"both set", (root_ / "L").string(), (root_ / "U").string(), home.string(), root_ / "L",
       root_ / "U"},
      {"both empty", "", "", home.string(), home / ".orvik", home},
      {"both unset", std::nullopt, std::nullopt, home.string(), home / ".orvik", home},
      {"no HOME either", std::nullopt, std::nullopt, std::nullopt, account_home / ".orvik",
       account_home},
      {"empty HOME", std::nullopt, std::nullopt, "", account_home / ".orvik", account_home},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    local_appdata_.set(c.local_appdata);
    user_profile_.set(c.user_profile);
    home_.set(c.home_var);
    EXPECT_EQ(settings_file(), c.settings_base / "ORVIK" / "KALDO4_Logger" / "settings.json");
    EXPECT_EQ(default_data_dir(), c.data_base / "Documents" / "ORVIK" / "KALDO4_LOGGER");
    EXPECT_EQ(AppSettings::defaults().data_dir, path_to_utf8(default_data_dir()));
  }
}
#else
// Windows takes the home folder from USERPROFILE, else HOMEDRIVE and
// HOMEPATH, else the working folder.
TEST_F(LoadSettings, LocationsFollowTheEnvironment) {
  testing::ScopedEnv home_drive{"HOMEDRIVE"};
  testing::ScopedEnv home_path{"HOMEPATH"};
  const fs::path here = fs::current_path();

  struct Case {
    const char* name;
    std::optional<std::string> local_appdata, user_profile, drive, path;
    fs::path settings_base, data_base;  // the folders the two paths hang under
  };
  const Case cases[] = {
      {"both set", (root_ / "L").string(), (root_ / "U").string(), "X:", "\\H", root_ / "L",
       root_ / "U"},
      {"both empty", "", "", "X:", "\\H", fs::path("X:\\H") / ".orvik", fs::path("X:\\H")},
      {"both unset", std::nullopt, std::nullopt, "X:", "\\H", fs::path("X:\\H") / ".orvik",
       fs::path("X:\\H")},
      {"HOMEPATH without its backslash", std::nullopt, std::nullopt, "X:", "H",
       fs::path("X:\\H") / ".orvik", fs::path("X:\\H")},
      {"HOMEPATH alone", std::nullopt, std::nullopt, std::nullopt, "\\H", here / ".orvik", here},
      {"no home either", std::nullopt, std::nullopt, std::nullopt, std::nullopt, here / ".orvik",
       here},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    local_appdata_.set(c.local_appdata);
    user_profile_.set(c.user_profile);
    home_drive.set(c.drive);
    home_path.set(c.path);
    EXPECT_EQ(settings_file(), c.settings_base / "ORVIK" / "KALDO4_Logger" / "settings.json");
    EXPECT_EQ(default_data_dir(), c.data_base / "Documents" / "ORVIK" / "KALDO4_LOGGER");
    EXPECT_EQ(AppSettings::defaults().data_dir, path_to_utf8(default_data_dir()));
  }
}
#endif

}  // namespace
}  // namespace kaldo
