// The start's load of a damaged settings file: the backup or the defaults in
// use, the damaged file put aside, what the user is told, and the backup
// that a save keeps.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "common/file_error.h"
#include "settings/settings.h"
#include "settings/settings_damage.h"
#include "settings/settings_hooks.h"
#include "settings_env.h"

namespace kaldo {
namespace {

namespace fs = std::filesystem;
using testing::read_bytes;
using testing::write_bytes;

constexpr const char* STAMP = "20260131-101500";

class SettingsRecovery : public testing::SettingsEnvTest {
 protected:
  void SetUp() override {
    SettingsEnvTest::SetUp();
    settings_detail::clock = [] { return make_local(2026, 1, 31, 10, 15, 0); };
  }
  void TearDown() override {
    settings_detail::clock = local_now;
    // Unreadable files left by a case must not stop the folder's removal.
    std::error_code ec;
    for (const auto& e : fs::recursive_directory_iterator(root_, ec))
      fs::permissions(e.path(), fs::perms::owner_all, fs::perm_options::add, ec);
    SettingsEnvTest::TearDown();
  }

  fs::path folder() const { return settings_file().parent_path(); }
  // The name a damaged file gets beside itself, "-2" and on after it.
  static fs::path aside(const fs::path& file, int n = 1) {
    fs::path p = file;
    p += std::string(".damaged-") + STAMP + (n > 1 ? "-" + std::to_string(n) : "");
    return p;
  }
  // The text save_settings writes for `s`, with nothing left on disk.
  std::string text_of(const AppSettings& s) const {
    save_settings(s);
    std::string text = read_bytes(settings_file());
    fs::remove_all(folder());
    return text;
  }
  std::set<std::string> names() const {
    std::set<std::string> out;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder(), ec))
      out.insert(path_to_utf8(e.path().filename()));
    return out;
  }
};

// Settings unlike the defaults in every field: thresholds on, another folder.
AppSettings backup_settings() {
  AppSettings s = AppSettings::defaults();
  s.data_dir = "D:\\Pomiary\\Chłodnia 2";
  s.interval_seconds = 60;
  s.language = "EN";
  s.alarms[0] = AlarmSetting{true, 2.0, true, 8.0};
  s.alarms[5] = AlarmSetting{false, 0.0, true, 25.5};
  return s;
}

// A file with no permission for anyone, when this account is held to that
// (root and Windows are not).
bool make_unreadable(const fs::path& file) {
#ifdef _WIN32
  (void)file;
  return false;
#else
  write_bytes(file, "{}");
  fs::permissions(file, fs::perms::none);
  return !std::ifstream(file).is_open();
#endif
}

struct Form {
  const char* name;
  SettingsFault fault;
  // Puts this damaged form at the path; false when this system cannot.
  std::function<bool(const fs::path&)> make;
};

std::vector<Form> damaged_forms(const std::string& good) {
  const auto bytes = [](std::string b) {
    return [b](const fs::path& p) { return write_bytes(p, b), true; };
  };
  std::vector<Form> forms = {
      {"garbage", SettingsFault::not_utf8,
       bytes(std::string("PK\x03\x04\x00\xff\xfe\x80junk", 13))},
      {"zeros of a lost write", SettingsFault::not_json, bytes(std::string(4096, '\0'))},
      {"not JSON", SettingsFault::not_json, bytes("{'language': 'EN'}")},
      {"half-written", SettingsFault::truncated, bytes(good.substr(0, good.size() / 2))},
      {"cut in a word", SettingsFault::truncated, bytes(good.substr(0, good.find("true") + 2))},
      {"empty", SettingsFault::empty, bytes("")},
      {"blanks", SettingsFault::empty, bytes(" \r\n")},
      {"not UTF-8", SettingsFault::not_utf8,
       bytes(std::string(good).replace(good.find("ł"), 2, "\xC3\x28"))},
      {"byte-order mark", SettingsFault::byte_order_mark, bytes("\xEF\xBB\xBF" + good)},
      {"not an object", SettingsFault::not_settings, bytes("[]")},
      {"unconvertible interval", SettingsFault::not_settings,
       bytes(std::string(good).replace(good.find("60"), 2, "\"abc\""))},
      {"a folder in its place", SettingsFault::folder,
       [](const fs::path& p) { return write_bytes(p / "keep.txt", "mine"), true; }},
      {"unreadable", SettingsFault::unreadable, make_unreadable},
  };
#ifndef _WIN32
  // Opening a pipe would wait for a writer: the start must not hang on it.
  forms.push_back({"a pipe in its place", SettingsFault::not_a_file, [](const fs::path& p) {
                     fs::create_directories(p.parent_path());
                     return ::mkfifo(p.c_str(), 0600) == 0;
                   }});
#endif
  return forms;
}

enum class Backup { good, damaged, missing };

// Every damaged form of settings.json against every state of the backup:
// what is used, what is reported, where the damaged file went, what the next
// start finds and what the first save after it writes.
TEST_F(SettingsRecovery, DamagedFileAgainstEachStateOfTheBackup) {
  const AppSettings from_backup = backup_settings();
  const std::string backup_text = text_of(from_backup);
  const std::string damaged_backup = backup_text.substr(0, 40);
  AppSettings changed = from_backup;
  changed.language = "DE";
  changed.alarms[7] = AlarmSetting{true, -18.0, false, 100.0};
  const std::string changed_text = text_of(changed);

  for (const Form& form : damaged_forms(backup_text)) {
    for (const Backup backup : {Backup::good, Backup::damaged, Backup::missing}) {
      SCOPED_TRACE(std::string(form.name) + ", backup " +
                   (backup == Backup::good      ? "good"
                    : backup == Backup::damaged ? "damaged"
                                                : "missing"));
      fs::remove_all(root_);
      const fs::path file = settings_file();
      const fs::path bak = settings_backup_file();
      if (!form.make(file)) {
        std::cout << "[  SKIPPED ] " << form.name << ": not on this system\n";
        break;
      }
      const bool is_folder = form.fault == SettingsFault::folder;
      const std::string damaged_bytes = fs::is_regular_file(file) ? read_bytes(file) : "";
      if (backup == Backup::good) write_bytes(bak, backup_text);
      if (backup == Backup::damaged) write_bytes(bak, damaged_backup);

      const CheckedSettings first = load_settings_checked();
      ASSERT_TRUE(first.damage.has_value());
      const SettingsDamage& damage = *first.damage;
      ASSERT_FALSE(damage.files.empty());
      EXPECT_EQ(damage.backup, bak);

      // The damaged file: kept aside with its bytes, or a folder left as it was.
      const DamagedSettingsFile& main = damage.files[0];
      EXPECT_EQ(main.path, file);
      EXPECT_EQ(main.fault, form.fault);
      if (is_folder) {
        EXPECT_EQ(main.kept_as, std::nullopt);
        EXPECT_EQ(read_bytes(file / "keep.txt"), "mine");
      } else {
        EXPECT_EQ(main.kept_as, aside(file));
        if (form.fault == SettingsFault::not_a_file || form.fault == SettingsFault::unreadable) {
          EXPECT_TRUE(fs::exists(aside(file)));
        } else {
          EXPECT_EQ(read_bytes(aside(file)), damaged_bytes);
        }
      }

      if (backup == Backup::good) {
        EXPECT_EQ(first.settings, from_backup);
        EXPECT_EQ(damage.in_use, SettingsInUse::backup);
        EXPECT_EQ(damage.files.size(), 1u);
        EXPECT_EQ(read_bytes(bak), backup_text);
        // Back in place for the next start, unless a folder is in the way.
        if (!is_folder) {
          EXPECT_EQ(read_bytes(file), backup_text);
        }
      } else {
        EXPECT_EQ(first.settings, AppSettings::defaults());
        EXPECT_EQ(damage.in_use, SettingsInUse::defaults);
        EXPECT_EQ(fs::exists(file), is_folder);
        EXPECT_FALSE(fs::exists(bak));
        if (backup == Backup::damaged) {
          ASSERT_EQ(damage.files.size(), 2u);
          EXPECT_EQ(damage.files[1],
                    (DamagedSettingsFile{bak, SettingsFault::truncated, aside(bak)}));
          EXPECT_EQ(read_bytes(aside(bak)), damaged_backup);
        } else {
          EXPECT_EQ(damage.files.size(), 1u);
        }
      }

      // The next start: quiet once the backup is back in place; otherwise
      // it says the same again and puts nothing else aside.
      const std::set<std::string> before = names();
      const CheckedSettings next = load_settings_checked();
      EXPECT_EQ(names(), before);
      EXPECT_EQ(next.settings, first.settings);
      if (backup == Backup::good && !is_folder) {
        EXPECT_EQ(next.damage, std::nullopt);
      } else if (is_folder && backup == Backup::damaged) {
        // The backup was put aside before; the folder is what still stands.
        ASSERT_TRUE(next.damage.has_value());
        EXPECT_EQ(next.damage->files, std::vector<DamagedSettingsFile>{main});
      } else {
        EXPECT_EQ(next.damage, first.damage);
      }

      // The first save after it: settings.json and a good backup, never the
      // damaged bytes; a folder in the way stops the save and keeps both.
      if (is_folder) {
        const std::string bak_before = fs::exists(bak) ? read_bytes(bak) : "";
        EXPECT_THROW(save_settings(changed), FileError);
        EXPECT_EQ(fs::exists(bak) ? read_bytes(bak) : "", bak_before);
        continue;
      }
      save_settings(changed);
      EXPECT_EQ(read_bytes(file), changed_text);
      EXPECT_EQ(read_bytes(bak), backup == Backup::good ? backup_text : changed_text);
      const CheckedSettings after = load_settings_checked();
      EXPECT_EQ(after.settings, changed);
      EXPECT_EQ(after.damage, std::nullopt);
      // The copies put aside stay for inspection.
      EXPECT_TRUE(fs::exists(aside(file)));
      EXPECT_EQ(fs::exists(aside(bak)), backup == Backup::damaged);
    }
  }
}

// settings.json gone while a backup of it exists is told like damage; with
// neither and nothing put aside, it is a first start.
TEST_F(SettingsRecovery, MissingFileAgainstEachStateOfTheBackup) {
  const AppSettings from_backup = backup_settings();
  const std::string backup_text = text_of(from_backup);
  const fs::path file = settings_file();
  const fs::path bak = settings_backup_file();
  const DamagedSettingsFile missing{file, SettingsFault::missing, std::nullopt};

  write_bytes(bak, backup_text);
  CheckedSettings r = load_settings_checked();
  EXPECT_EQ(r.settings, from_backup);
  EXPECT_EQ(r.damage, (SettingsDamage{{missing}, SettingsInUse::backup, bak}));
  EXPECT_EQ(read_bytes(file), backup_text);
  EXPECT_EQ(load_settings_checked().damage, std::nullopt);

  fs::remove_all(root_);
  write_bytes(bak, "{\"alarms\": [");
  r = load_settings_checked();
  EXPECT_EQ(r.settings, AppSettings::defaults());
  EXPECT_EQ(r.damage, (SettingsDamage{{missing, {bak, SettingsFault::truncated, aside(bak)}},
                                      SettingsInUse::defaults,
                                      bak}));
  // Later starts name the backup put aside, until a save.
  EXPECT_EQ(load_settings_checked().damage,
            (SettingsDamage{
                {{bak, SettingsFault::truncated, aside(bak)}}, SettingsInUse::defaults, bak}));

  fs::remove_all(root_);
  r = load_settings_checked();
  EXPECT_EQ(r.settings, AppSettings::defaults());
  EXPECT_EQ(r.damage, std::nullopt);
  EXPECT_FALSE(fs::exists(root_ / "local"));
}

// A file that reads as settings keeps its per-field fallbacks: nothing is
// put aside, nothing is told, the file stays as it is.
TEST_F(SettingsRecovery, PerFieldFallbacksAreNoDamage) {
  const std::string texts[] = {
      R"({"interval_seconds": 7})",
      R"({"language": "xx", "data_dir": ""})",
      R"({"alarms": [{"low_enabled": true, "low": 400}, 5, "x"]})",
      R"({"alarms": "none", "unknown": [1, 2]})",
      "{}",
  };
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    fs::remove_all(root_);
    write_bytes(settings_file(), text);
    const CheckedSettings r = load_settings_checked();
    EXPECT_EQ(r.damage, std::nullopt);
    EXPECT_EQ(r.settings, load_settings());
    EXPECT_EQ(read_bytes(settings_file()), text);
    EXPECT_EQ(names(), std::set<std::string>{"settings.json"});
  }
}

// A readable settings.json is used whatever the backup holds; the backup is
// left alone until the next save replaces it with a good copy.
TEST_F(SettingsRecovery, GoodFileWinsOverADamagedBackup) {
  AppSettings s = backup_settings();
  const std::string text = text_of(s);
  write_bytes(settings_file(), text);
  write_bytes(settings_backup_file(), "garbage");
  const CheckedSettings r = load_settings_checked();
  EXPECT_EQ(r.settings, s);
  EXPECT_EQ(r.damage, std::nullopt);
  EXPECT_EQ(names(), (std::set<std::string>{"settings.json", "settings.json.bak"}));

  s.language = "HU";
  save_settings(s);
  EXPECT_EQ(read_bytes(settings_backup_file()), text);
}

// Damage that comes while the program runs: the save that follows writes
// the new settings, and the backup stays the last good copy (or becomes the
// new one when there was none), never the damaged bytes.
TEST_F(SettingsRecovery, SaveNeverMakesADamagedFileTheBackup) {
  AppSettings a = backup_settings();
  AppSettings b = a;
  b.interval_seconds = 600;
  AppSettings c = a;
  c.alarm_sound = false;
  const std::string a_text = text_of(a);
  const std::string c_text = text_of(c);

  for (const Form& form : damaged_forms(a_text)) {
    if (form.fault == SettingsFault::folder) continue;  // the save's own failure, above
    for (const bool had_backup : {true, false}) {
      SCOPED_TRACE(std::string(form.name) + (had_backup ? ", with a backup" : ", without"));
      fs::remove_all(root_);
      save_settings(a);
      save_settings(b);  // settings.json b, backup a
      if (!had_backup) fs::remove(settings_backup_file());
      fs::remove(settings_file());
      if (!form.make(settings_file())) break;

      save_settings(c);
      EXPECT_EQ(read_bytes(settings_file()), c_text);
      EXPECT_EQ(read_bytes(settings_backup_file()), had_backup ? a_text : c_text);
    }
  }
}

// Each save moves the file it replaces to the backup; the very first save
// writes both, so that a damaged file never finds the start without a copy.
TEST_F(SettingsRecovery, SaveKeepsThePreviousGoodFile) {
  AppSettings a = backup_settings();
  AppSettings b = a;
  b.language = "LT";
  const std::string a_text = text_of(a);
  const std::string b_text = text_of(b);

  save_settings(a);
  EXPECT_EQ(read_bytes(settings_file()), a_text);
  EXPECT_EQ(read_bytes(settings_backup_file()), a_text);
  save_settings(b);
  EXPECT_EQ(read_bytes(settings_file()), b_text);
  EXPECT_EQ(read_bytes(settings_backup_file()), a_text);
  save_settings(b);
  EXPECT_EQ(read_bytes(settings_backup_file()), b_text);
  EXPECT_EQ(names(), (std::set<std::string>{"settings.json", "settings.json.bak"}));

  // A backup that cannot be written stops the save before settings.json.
  fs::remove(settings_backup_file());
  write_bytes(settings_backup_file() / "keep", "x");
  EXPECT_THROW(save_settings(a), FileError);
  EXPECT_EQ(read_bytes(settings_file()), b_text);
}

// Copies put aside earlier are never overwritten: the next one takes "-2".
TEST_F(SettingsRecovery, EarlierCopiesAreNeverOverwritten) {
  const fs::path file = settings_file();
  write_bytes(aside(file), "first");
  write_bytes(aside(file, 2), "second");
  write_bytes(file, "third");
  const CheckedSettings r = load_settings_checked();
  ASSERT_TRUE(r.damage.has_value());
  EXPECT_EQ(r.damage->files.at(0).kept_as, aside(file, 3));
  EXPECT_EQ(read_bytes(aside(file)), "first");
  EXPECT_EQ(read_bytes(aside(file, 2)), "second");
  EXPECT_EQ(read_bytes(aside(file, 3)), "third");

  // With every name of this second taken the damaged file stays where it is,
  // and the backup in use is not copied over it.
  for (int n = 4; n <= 100; ++n) write_bytes(aside(file, n), "earlier");
  write_bytes(file, "fourth");
  write_bytes(settings_backup_file(), "{}");
  const CheckedSettings full = load_settings_checked();
  ASSERT_TRUE(full.damage.has_value());
  EXPECT_EQ(full.damage->in_use, SettingsInUse::backup);
  EXPECT_EQ(full.damage->files.at(0).kept_as, std::nullopt);
  EXPECT_EQ(read_bytes(file), "fourth");
}

// The old entry point changes no file: it reads the backup when settings.json
// cannot be used, and leaves the damaged file where it is.
TEST_F(SettingsRecovery, PlainLoadUsesTheBackupAndTouchesNothing) {
  const AppSettings from_backup = backup_settings();
  const std::string backup_text = text_of(from_backup);
  write_bytes(settings_file(), "{\"language\": ");
  write_bytes(settings_backup_file(), backup_text);
  EXPECT_EQ(load_settings(), from_backup);
  EXPECT_EQ(read_bytes(settings_file()), "{\"language\": ");
  EXPECT_EQ(names(), (std::set<std::string>{"settings.json", "settings.json.bak"}));

  fs::remove(settings_file());
  EXPECT_EQ(load_settings(), from_backup);
  EXPECT_FALSE(fs::exists(settings_file()));
}

// What the message box and the event list say.
TEST_F(SettingsRecovery, WhatTheUserIsTold) {
  const fs::path file = settings_file();
  const fs::path bak = settings_backup_file();
  const std::string file_text = path_to_utf8(file);
  const std::string bak_text = path_to_utf8(bak);
  const SettingsDamage from_backup{
      {{file, SettingsFault::truncated, aside(file)}}, SettingsInUse::backup, bak};
  const SettingsDamage to_defaults{{{file, SettingsFault::folder, std::nullopt},
                                    {bak, SettingsFault::byte_order_mark, aside(bak)}},
                                   SettingsInUse::defaults,
                                   bak};
  const SettingsDamage gone{
      {{file, SettingsFault::missing, std::nullopt}}, SettingsInUse::backup, bak};
  AppSettings defaults = AppSettings::defaults();
  defaults.data_dir = "C:\\Users\\Ola\\Documents\\ORVIK\\KALDO4_LOGGER";

  SettingsDamageMessage m = settings_damage_message(from_backup, backup_settings(), "EN");
  EXPECT_EQ(m.title, "Settings could not be read");
  EXPECT_EQ(m.body, file_text +
                        " cannot be read: the text stops halfway (its writing was not finished). "
                        "It is kept for inspection as settings.json.damaged-20260131-101500.\n\n"
                        "In use: the backup " +
                        bak_text +
                        ", the settings as they were before the last change. Check the alarm "
                        "thresholds and the save folder.");

  m = settings_damage_message(to_defaults, defaults, "EN");
  EXPECT_EQ(m.body, file_text +
                        " cannot be read: a folder is in its place. It is left where it is.\n" +
                        bak_text +
                        " cannot be read: it begins with a byte-order mark (an editor saved it). "
                        "It is kept for inspection as settings.json.bak.damaged-20260131-101500."
                        "\n\nNo readable copy of the settings is left. In use: the defaults — "
                        "every alarm threshold is off and the data go to "
                        "C:\\Users\\Ola\\Documents\\ORVIK\\KALDO4_LOGGER. Set the alarm "
                        "thresholds and the save folder again.");

  m = settings_damage_message(gone, backup_settings(), "PL");
  EXPECT_EQ(m.title, "Nie można odczytać ustawień");
  EXPECT_TRUE(
      m.body.starts_with("Brak pliku " + file_text + ".\n\nW użyciu: kopia zapasowa " + bak_text))
      << m.body;

  // Every language fills every placeholder.
  for (const auto lang : LANGUAGES) {
    for (const SettingsDamage* d : {&from_backup, &to_defaults, &gone}) {
      SCOPED_TRACE(lang);
      m = settings_damage_message(*d, defaults, lang);
      EXPECT_EQ(m.body.find_first_of("{}"), std::string::npos) << m.body;
      EXPECT_NE(m.body.find(file_text), std::string::npos);
      EXPECT_NE(m.title, "settings_damaged_title");
    }
  }

  const SettingsDamageEntry warn = settings_damage_entry(from_backup);
  EXPECT_EQ(warn.key, "settings_damaged_backup");
  EXPECT_EQ(warn.args, (TrArgs{{"file", "settings.json"}}));
  EXPECT_EQ(warn.tag, EntryTag::warn);
  EXPECT_EQ(tr("EN", warn.key, warn.args),
            "The settings file settings.json could not be read — the backup is in use");
  const SettingsDamageEntry alarm = settings_damage_entry(to_defaults);
  EXPECT_EQ(alarm.key, "settings_damaged_defaults");
  EXPECT_EQ(alarm.tag, EntryTag::alarm);
}

}  // namespace
}  // namespace kaldo
