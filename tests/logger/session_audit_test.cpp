// The audit trail from the session's side: each change of a user choice is
// on the disk before it takes effect, a change that cannot be recorded is
// refused, and a change the program did not live to make is answered at the
// next start.
#include <gtest/gtest.h>

#include <csignal>

#include "i18n/i18n.h"
#include "session_fixture.h"
#include "settings/settings.h"
#include "storage/audit_file.h"

namespace kaldo::testing {
namespace {

using DayFile = DailyStorage::DayFile;

class SessionAuditTest : public SessionTest {
 protected:
  std::filesystem::path audit_file(const std::filesystem::path& folder) const {
    return folder / DailyStorage::day_file_name("KALDO8", local_date(now_), DayFile::audit);
  }
  std::vector<AuditRow> audit_rows(const std::filesystem::path& folder) const {
    return load_audit_rows(audit_file(folder)).rows;
  }
  AuditRow row(std::string setting, std::string old_value, std::string new_value) const {
    return {std::chrono::floor<std::chrono::seconds>(now_), account_, std::move(setting),
            std::move(old_value), std::move(new_value)};
  }
};

std::vector<AlarmSetting> named_s2() {
  std::vector<AlarmSetting> alarms(8);
  alarms[1] = {true, 2.0, true, 8.0, "Regał \"A\"; półka 2", true, 10, 0.5};
  alarms[4].in_use = false;
  return alarms;
}

struct Command {
  const char* what;
  std::function<std::optional<std::string>(LoggerSession&)> run;
  std::vector<std::tuple<std::string, std::string, std::string>> rows;
  std::function<bool(const AppSettings&)> took_effect;
};

std::vector<Command> commands() {
  return {
      {"interval",
       [](LoggerSession& s) { return s.set_interval(60); },
       {{"interval_seconds", "5", "60"}},
       [](const AppSettings& a) { return a.interval_seconds == 60; }},
      {"language",
       [](LoggerSession& s) { return s.set_language("DE"); },
       {{"language", "EN", "DE"}},
       [](const AppSettings& a) { return a.language == "DE"; }},
      {"sound",
       [](LoggerSession& s) { return s.set_alarm_sound(false); },
       {{"alarm_sound", "1", "0"}},
       [](const AppSettings& a) { return !a.alarm_sound; }},
      {"a probe's name, thresholds, delay and hysteresis; another out of use",
       [](LoggerSession& s) { return s.set_thresholds(named_s2()); },
       {{"S2_name", "", "Regał \"A\"; półka 2"},
        {"S2_low_enabled", "0", "1"},
        {"S2_low", "0,00", "2,00"},
        {"S2_high_enabled", "0", "1"},
        {"S2_high", "100,00", "8,00"},
        {"S2_delay_min", "0", "10"},
        {"S2_hysteresis", "0,00", "0,50"},
        {"S5_in_use", "1", "0"}},
       [](const AppSettings& a) { return a.alarms == named_s2(); }},
  };
}

TEST_F(SessionAuditTest, EveryChangeIsOnTheDiskBeforeItTakesEffect) {
  for (const Command& c : commands()) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(data_);
    saved_.clear();
    auto s = make_session();
    std::vector<AuditRow> expected;
    for (const auto& [setting, old_value, new_value] : c.rows)
      expected.push_back(row(setting, old_value, new_value));
    // When the settings file is written, the session still has the old value
    // in force and the trail already holds the change.
    bool seen = false;
    on_save_ = [&](const AppSettings& next) {
      seen = true;
      EXPECT_TRUE(c.took_effect(next));
      EXPECT_EQ(audit_rows(data_), expected);
    };
    EXPECT_FALSE(c.run(*s));
    on_save_ = nullptr;
    EXPECT_TRUE(seen);
    EXPECT_TRUE(c.took_effect(s->settings()));
    EXPECT_EQ(audit_rows(data_), expected);
    // The same choice again changes nothing and writes nothing.
    EXPECT_FALSE(c.run(*s));
    EXPECT_EQ(audit_rows(data_).size(), expected.size());
  }
}

TEST_F(SessionAuditTest, AChangeThatCannotBeRecordedIsRefusedAndChangesNothing) {
  for (const Command& c : commands()) {
    SCOPED_TRACE(c.what);
    settings_.data_dir = path_to_utf8(blocker() / "data");
    saved_.clear();
    auto s = make_session();
    const AppSettings before = s->settings();
    const int states = view_.state_changes;
    const auto refused = c.run(*s);
    ASSERT_TRUE(refused);
    EXPECT_TRUE(refused->starts_with(tr("EN", "audit_refused") + ": ")) << *refused;
    EXPECT_EQ(s->settings(), before);
    EXPECT_TRUE(saved_.empty());
    // Said in the event list, and the views are told to put their choice back.
    EXPECT_EQ(view_.last(), std::make_tuple(-1, std::string("audit_refused"), EntryTag::alarm));
    EXPECT_GT(view_.state_changes, states);
    EXPECT_EQ(view_.state.interval_seconds, before.interval_seconds);
  }
}

TEST_F(SessionAuditTest, AFolderChangeIsRecordedInTheNewFolderAndTheOldOneIfItCan) {
  auto s = make_session();
  const auto first = dir_.path() / "first";
  ASSERT_FALSE(s->change_folder(first).write_error);
  const AuditRow to_first = row("data_dir", path_to_utf8(data_), path_to_utf8(first));
  EXPECT_EQ(audit_rows(first), std::vector<AuditRow>{to_first});
  EXPECT_EQ(audit_rows(data_), std::vector<AuditRow>{to_first});

  // The folder being left is gone (a drive pulled): the change still goes
  // through, recorded where the record goes on.
  std::filesystem::remove_all(first);
  write_bytes(first, "x");  // and nothing can be made there either
  const auto second = dir_.path() / "second";
  ASSERT_FALSE(s->change_folder(second).write_error);
  EXPECT_EQ(audit_rows(second),
            std::vector<AuditRow>{row("data_dir", path_to_utf8(first), path_to_utf8(second))});
  EXPECT_EQ(s->settings().data_dir, path_to_utf8(second));
}

TEST_F(SessionAuditTest, AnOlderFolderWithoutATrailStartsAndChangesAsBefore) {
  write_day(data_, 3);
  auto s = make_session();
  connect(*s);
  EXPECT_FALSE(std::filesystem::exists(audit_file(data_)));
  EXPECT_EQ(view_.chart.size(), 3u);
  EXPECT_FALSE(s->set_interval(10));
  EXPECT_EQ(audit_rows(data_), std::vector<AuditRow>{row("interval_seconds", "5", "10")});
}

// A kill between the audit row and the change: the row stays whole on the
// disk, the settings file whole as it was, and the next start records that
// the change did not take effect, so that the trail ends with what holds.
TEST_F(SessionAuditTest, AKillBetweenTheRowAndTheChangeLosesNeither) {
#ifdef _WIN32
  // A death test there runs the whole program again, in another folder.
  GTEST_SKIP() << "a forked child is needed to share the test's folder";
#else
  // Forked where it stands, so that the child writes into this test's folder.
  GTEST_FLAG_SET(death_test_style, "fast");
  now_ = local_now();
  settings_path_ = dir_.path() / "settings.json";
  write_bytes(settings_path_, "{}");  // as the last save left it
  EXPECT_EXIT(
      {
        on_save_ = [](const AppSettings&) { std::raise(SIGKILL); };
        auto s = make_session();
        s->set_interval(60);
        std::_Exit(0);
      },
      ::testing::KilledBySignal(SIGKILL), "");
  EXPECT_EQ(read_bytes(settings_path_), "{}");
  const AuditRow made = row("interval_seconds", "5", "60");
  ASSERT_EQ(audit_rows(data_), std::vector<AuditRow>{made});

  // The next start: the settings in force say 5 s.
  auto s = make_session();
  EXPECT_EQ(s->settings().interval_seconds, 5);
  EXPECT_EQ(audit_rows(data_), (std::vector<AuditRow>{made, row("interval_seconds", "60", "5")}));
  // Said in the event list, naming the change's time.
  const auto& said = s->entries().newest_first();
  ASSERT_FALSE(said.empty());
  EXPECT_EQ(said.front().key, "audit_not_in_force");
  EXPECT_EQ(said.front().args, (TrArgs{{"time", format_date_time(made.time)}}));
  // Started again, nothing more is answered.
  s.reset();
  auto again = make_session();
  EXPECT_EQ(audit_rows(data_).size(), 2u);
#endif
}

TEST_F(SessionAuditTest, ADamagedTrailIsReadAsFarAsItReadsAndWrittenOnAfterARowEnd) {
  now_ = local_now();
  settings_path_ = dir_.path() / "settings.json";
  write_bytes(settings_path_, "{}");
  std::filesystem::create_directories(data_);
  // Garbage, then a row a crash cut inside a quoted name.
  write_bytes(audit_file(data_),
              "\x01\xFF;;\n" + format_date(local_date(now_)) + ";12:00:00;jan;S1_name;;\"Mro");
  auto s = make_session();
  // Nothing to answer: no row of it reads.
  EXPECT_TRUE(audit_rows(data_).empty());
  EXPECT_FALSE(s->set_interval(60));
  EXPECT_EQ(audit_rows(data_), std::vector<AuditRow>{row("interval_seconds", "5", "60")});
}

TEST_F(SessionAuditTest, AChangeThatTookEffectIsNotAnsweredAtTheNextStart) {
  now_ = local_now();
  settings_path_ = dir_.path() / "settings.json";
  {
    // Each save writes the settings file after the row, as the real one does.
    on_save_ = [this](const AppSettings&) { write_bytes(settings_path_, "{}"); };
    auto s = make_session();
    EXPECT_FALSE(s->set_interval(60));
    on_save_ = nullptr;
  }
  settings_.interval_seconds = 60;
  auto s = make_session();
  EXPECT_EQ(audit_rows(data_), std::vector<AuditRow>{row("interval_seconds", "5", "60")});
}

}  // namespace
}  // namespace kaldo::testing
