#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <string>
#include <string_view>

#include "common/file_error.h"
#include "settings/settings.h"
#include "settings/settings_hooks.h"
#include "settings_env.h"

namespace kaldo {
namespace {

namespace fs = std::filesystem;
using testing::read_bytes;
using testing::write_bytes;

class SaveSettings : public testing::SettingsEnvTest {
 protected:
  fs::path tmp_file() const { return fs::path(settings_file()).replace_extension(".tmp"); }
};

TEST_F(SaveSettings, ExampleFileRoundTripsByteForByte) {
  const std::string example = read_bytes(KALDO_SETTINGS_EXAMPLE);
  ASSERT_FALSE(example.empty());
  write_bytes(settings_file(), example);
  const AppSettings loaded = load_settings();
  ASSERT_EQ(loaded.data_dir, "D:\\Pomiary\\Chłodnia 2");

  fs::remove_all(root_ / "local");  // the save creates the folders again
  save_settings(loaded);
  EXPECT_EQ(read_bytes(settings_file()), example);
  save_settings(loaded);
  EXPECT_EQ(read_bytes(settings_file()), example);
  EXPECT_FALSE(fs::exists(tmp_file()));
}

TEST_F(SaveSettings, WritesHeldValuesAndNormalisesTheLanguage) {
  AppSettings s;
  s.data_dir = "/srv/pomiary";
  s.interval_seconds = 7;  // written as held
  s.language = "ee";
  s.alarm_sound = false;
  s.site_name = "Apteka \"Pod Lwem\"";
  s.room_name = "Chłodnia 2";
  s.daily_reports = false;
  s.alarms = {AlarmSetting{true, -1.5, false, 1e-05, "Chłodnia \"A\"; 2", false, 15, 0.5},
              AlarmSetting{}};
  save_settings(s);
  EXPECT_EQ(read_bytes(settings_file()),
            "{\r\n"
            "  \"data_dir\": \"/srv/pomiary\",\r\n"
            "  \"interval_seconds\": 7,\r\n"
            "  \"language\": \"ET\",\r\n"
            "  \"alarm_sound\": false,\r\n"
            "  \"site_name\": \"Apteka \\\"Pod Lwem\\\"\",\r\n"
            "  \"room_name\": \"Chłodnia 2\",\r\n"
            "  \"daily_reports\": false,\r\n"
            "  \"alarms\": [\r\n"
            "    {\r\n"
            "      \"low_enabled\": true,\r\n"
            "      \"low\": -1.5,\r\n"
            "      \"high_enabled\": false,\r\n"
            "      \"high\": 1e-05,\r\n"
            "      \"name\": \"Chłodnia \\\"A\\\"; 2\",\r\n"
            "      \"in_use\": false,\r\n"
            "      \"delay_min\": 15,\r\n"
            "      \"hysteresis\": 0.5\r\n"
            "    },\r\n"
            "    {\r\n"
            "      \"low_enabled\": false,\r\n"
            "      \"low\": 0.0,\r\n"
            "      \"high_enabled\": false,\r\n"
            "      \"high\": 100.0,\r\n"
            "      \"name\": \"\",\r\n"
            "      \"in_use\": true,\r\n"
            "      \"delay_min\": 0,\r\n"
            "      \"hysteresis\": 0.0\r\n"
            "    }\r\n"
            "  ]\r\n"
            "}");

  s.language = "xx";
  s.alarm_sound = true;
  s.site_name.clear();
  s.daily_reports = true;
  s.alarms.clear();
  save_settings(s);
  EXPECT_EQ(read_bytes(settings_file()),
            "{\r\n"
            "  \"data_dir\": \"/srv/pomiary\",\r\n"
            "  \"interval_seconds\": 7,\r\n"
            "  \"language\": \"PL\",\r\n"
            "  \"alarm_sound\": true,\r\n"
            "  \"site_name\": \"\",\r\n"
            "  \"room_name\": \"Chłodnia 2\",\r\n"
            "  \"daily_reports\": true,\r\n"
            "  \"alarms\": []\r\n"
            "}");

  // A name once someone acknowledged: written as held, and read back.
  s.acknowledged_by = "Ewa \"K\"; Łódź";
  // The window's place follows the rest, and reads back.
  s.window = WindowGeometry{-1900, 40, 1264, 649, true};
  save_settings(s);
  EXPECT_EQ(read_bytes(settings_file()),
            "{\r\n"
            "  \"data_dir\": \"/srv/pomiary\",\r\n"
            "  \"interval_seconds\": 7,\r\n"
            "  \"language\": \"PL\",\r\n"
            "  \"alarm_sound\": true,\r\n"
            "  \"site_name\": \"\",\r\n"
            "  \"room_name\": \"Chłodnia 2\",\r\n"
            "  \"daily_reports\": true,\r\n"
            "  \"acknowledged_by\": \"Ewa \\\"K\\\"; Łódź\",\r\n"
            "  \"alarms\": [],\r\n"
            "  \"window\": {\r\n"
            "    \"x\": -1900,\r\n"
            "    \"y\": 40,\r\n"
            "    \"width\": 1264,\r\n"
            "    \"height\": 649,\r\n"
            "    \"maximized\": true\r\n"
            "  }\r\n"
            "}");
  EXPECT_EQ(load_settings().acknowledged_by, s.acknowledged_by);
  EXPECT_EQ(load_settings().window, s.window);
}

// Shortest text that reads back exactly, always with a fraction or an
// exponent; plain notation from 1e-4 up to below 1e16.
TEST_F(SaveSettings, ThresholdTexts) {
  struct Case {
    double value;
    const char* text;
  };
  const Case cases[] = {
      {0.0, "0.0"},
      {-0.0, "-0.0"},
      {100.0, "100.0"},
      {25.5, "25.5"},
      {-40.25, "-40.25"},
      {0.1, "0.1"},
      {0.1 + 0.2, "0.30000000000000004"},
      {1.0 / 3.0, "0.3333333333333333"},
      {0.0001, "0.0001"},
      {1e-05, "1e-05"},
      {-1.5e-07, "-1.5e-07"},
      {123456.789, "123456.789"},
      {1e15, "1000000000000000.0"},
      {9007199254740992.0, "9007199254740992.0"},
      {1e16, "1e+16"},
      {-8.48162069870304e18, "-8.48162069870304e+18"},
      {1.5e300, "1.5e+300"},
      {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
      {std::numeric_limits<double>::min(), "2.2250738585072014e-308"},
      {std::numeric_limits<double>::denorm_min(), "5e-324"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    AppSettings s = AppSettings::defaults();
    s.alarms = {AlarmSetting{false, 0.0, false, c.value}};
    save_settings(s);
    const std::string text = read_bytes(settings_file());
    EXPECT_NE(text.find(std::string("\"high\": ") + c.text + ",\r\n"), std::string::npos) << text;
    double back = 0.0;
    const std::string_view written(c.text);
    std::from_chars(written.data(), written.data() + written.size(), back);
    EXPECT_EQ(back, c.value);
    EXPECT_EQ(std::signbit(back), std::signbit(c.value));
    // The loader takes back, to the bit, what the alarm dialog allows; any
    // other value has its default there.
    const double loaded = load_settings().alarms[0].high;
    if (threshold_in_range(c.value)) {
      EXPECT_EQ(loaded, c.value);
      EXPECT_EQ(std::signbit(loaded), std::signbit(c.value));
    } else {
      EXPECT_EQ(loaded, AlarmSetting{}.high);
    }
  }
}

// Only quote, backslash and control characters are escaped; every other
// character is written as itself.
TEST_F(SaveSettings, FolderTexts) {
  struct Case {
    std::string value;
    std::string json;
  };
  const Case cases[] = {
      {"D:\\Pomiary\\Chłodnia 2", R"("D:\\Pomiary\\Chłodnia 2")"},
      {"C:\\Użytkownicy\\Łukasz\\Źródła Ćmy Ńą", R"("C:\\Użytkownicy\\Łukasz\\Źródła Ćmy Ńą")"},
      {"Мій диск/日本/🙂", R"("Мій диск/日本/🙂")"},
      {"say \"hi\"", R"("say \"hi\"")"},
      {"a\tb\nc\rd\be\ff", R"("a\tb\nc\rd\be\ff")"},
      {"\x01\x1f", R"("\u0001\u001f")"},
      {"del\x7f", "\"del\x7f\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    AppSettings s = AppSettings::defaults();
    s.data_dir = c.value;
    save_settings(s);
    EXPECT_NE(read_bytes(settings_file()).find("  \"data_dir\": " + c.json + ",\r\n"),
              std::string::npos);
    EXPECT_EQ(load_settings().data_dir, c.value);
  }
}

// Values that JSON cannot hold are refused before anything is touched.
TEST_F(SaveSettings, RefusesValuesThatWouldNotLoadBack) {
  AppSettings good = AppSettings::defaults();
  good.language = "DE";
  save_settings(good);
  const std::string before = read_bytes(settings_file());

  struct Case {
    const char* name;
    std::function<void(AppSettings&)> spoil;
    std::errc code;
  };
  const Case cases[] = {
      {"NaN", [](AppSettings& s) { s.alarms[3].low = std::nan(""); }, std::errc::invalid_argument},
      {"infinity",
       [](AppSettings& s) { s.alarms[7].high = std::numeric_limits<double>::infinity(); },
       std::errc::invalid_argument},
      {"not UTF-8", [](AppSettings& s) { s.data_dir = "D:\\Ch\xC5odnia"; },
       std::errc::illegal_byte_sequence},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AppSettings bad = good;
    c.spoil(bad);
    try {
      save_settings(bad);
      ADD_FAILURE() << "no error";
    } catch (const FileError& e) {
      EXPECT_EQ(e.code(), std::make_error_code(c.code));
    }
    EXPECT_EQ(read_bytes(settings_file()), before);
    EXPECT_FALSE(fs::exists(tmp_file()));
  }
}

// Every way the file system can refuse: a FileError with the system's own
// message, and the old settings.json as it was.
TEST_F(SaveSettings, FileSystemFailures) {
  AppSettings old_settings = AppSettings::defaults();
  old_settings.interval_seconds = 60;
  AppSettings new_settings = AppSettings::defaults();
  new_settings.language = "EN";

  // Windows refuses to write or rename onto a folder with "access denied".
#ifdef _WIN32
  const std::error_code onto_a_folder(5, std::system_category());
#else
  const std::error_code onto_a_folder = std::make_error_code(std::errc::is_a_directory);
#endif
  struct Case {
    const char* name;
    std::function<void()> setup;
    std::error_code code;
    std::function<fs::path()> where;
  };
  const Case cases[] = {
      {"folder under a regular file",
       [&] {
         write_bytes(root_ / "plain", "x");
         local_appdata_.set((root_ / "plain" / "sub").string());
       },
       std::make_error_code(std::errc::not_a_directory),
       [&] { return settings_file().parent_path(); }},
      {"temporary file cannot be written",
       [&] {
         save_settings(old_settings);
         write_bytes(tmp_file() / "keep", "x");
       },
       onto_a_folder, [&] { return tmp_file(); }},
      {"rename fails", [&] { write_bytes(settings_file() / "keep", "x"); }, onto_a_folder,
       [&] { return settings_file(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(root_);
    fs::create_directories(root_);
    local_appdata_.set((root_ / "local").string());
    c.setup();
    const bool had_file = fs::is_regular_file(settings_file());
    const std::string before = had_file ? read_bytes(settings_file()) : "";
    try {
      save_settings(new_settings);
      ADD_FAILURE() << "no error";
    } catch (const FileError& e) {
      EXPECT_EQ(e.code(), c.code);
      EXPECT_EQ(std::string(e.what()), system_message(c.code) + ": " + path_to_utf8(c.where()));
    }
    if (had_file) {
      EXPECT_EQ(read_bytes(settings_file()), before);
      EXPECT_EQ(load_settings(), old_settings);
    }
  }
}

using SaveSettingsDeathTest = SaveSettings;

// The process dies after settings.tmp is complete and synced but before
// the rename: settings.json must still be the old, loadable file.
TEST_F(SaveSettingsDeathTest, CrashBeforeRenameKeepsTheOldFile) {
  AppSettings old_settings = AppSettings::defaults();
  old_settings.interval_seconds = 600;
  save_settings(old_settings);
  const std::string before = read_bytes(settings_file());

  AppSettings new_settings = old_settings;
  new_settings.language = "DE";
  testing::ScopedEnv shared_root{SHARED_ROOT};
  shared_root.set(path_to_utf8(root_));
  EXPECT_EXIT(
      {
        settings_detail::before_rename = [] { std::_Exit(42); };
        save_settings(new_settings);
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(42), "");

  EXPECT_EQ(read_bytes(settings_file()), before);
  EXPECT_EQ(load_settings(), old_settings);
  // The child got as far as a complete temporary file.
  EXPECT_NE(read_bytes(tmp_file()).find("\"language\": \"DE\""), std::string::npos);

  // The leftover is simply overwritten by the next save.
  save_settings(new_settings);
  EXPECT_EQ(load_settings(), new_settings);
  EXPECT_FALSE(fs::exists(tmp_file()));
}

}  // namespace
}  // namespace kaldo
