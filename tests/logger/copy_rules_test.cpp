// Where a copy of the day's file may go: the save dialog's starting folder
// and the targets that are refused, asked about or taken as they are. A day
// file replaced by a copy loses its rows for good.
#include <gtest/gtest.h>

#include "common/same_path.h"
#include "session_fixture.h"

namespace kaldo::testing {
namespace {

namespace fs = std::filesystem;
using Target = LoggerSession::CopyTarget;

class CopyRulesTest : public SessionTest {
 protected:
  void SetUp() override {
    SessionTest::SetUp();
    profile_.set(path_to_utf8(profile()));
    fs::create_directories(documents());
  }

  fs::path profile() const { return dir_.path() / "profile"; }
  fs::path documents() const { return profile() / "Documents"; }

  // A session logging into data_ since the start, then moved to `others`.
  std::unique_ptr<LoggerSession> logging_session(const std::vector<fs::path>& others = {}) {
    auto s = make_session();
    connect(*s);
    feed(*s, reading());
    for (const fs::path& folder : others) s->change_folder(folder);
    return s;
  }

  ScopedEnv profile_{"USERPROFILE"};
};

TEST_F(CopyRulesTest, TheDialogStartsInTheDocumentsNeverInADataFolder) {
  auto s = logging_session({dir_.path() / "b"});
  EXPECT_EQ(s->copy_start_folder(), comparable_path(documents()));

  // No documents folder: the profile itself.
  fs::remove(documents());
  EXPECT_EQ(s->copy_start_folder(), comparable_path(profile()));

  // Data kept right in the documents folder (or the profile): the folder above.
  fs::create_directories(documents());
  s->change_folder(documents());
  EXPECT_EQ(s->copy_start_folder(), comparable_path(profile()));
  s->change_folder(profile());
  EXPECT_EQ(s->copy_start_folder(), comparable_path(dir_.path()));
}

TEST_F(CopyRulesTest, ThenInTheFolderOfTheLastCopyUnlessThatIsADataFolder) {
  auto s = logging_session();
  const fs::path usb = dir_.path() / "usb";
  fs::create_directories(usb);
  s->copy_day_file(usb / "monday.csv");
  EXPECT_EQ(s->copy_start_folder(), comparable_path(usb));

  // A copy beside the day files, under a name of its own, is allowed; the
  // next dialog still does not open there.
  s->copy_day_file(data_ / "monday.csv");
  EXPECT_EQ(s->copy_start_folder(), comparable_path(documents()));

  s->copy_day_file(usb / "tuesday.csv");
  s->change_folder(usb);
  EXPECT_EQ(s->copy_start_folder(), comparable_path(documents()));

  // A folder that is gone is no start either.
  const fs::path stick = dir_.path() / "stick";
  fs::create_directories(stick);
  s->copy_day_file(stick / "x.csv");
  fs::remove_all(stick);
  EXPECT_EQ(s->copy_start_folder(), comparable_path(documents()));
}

TEST_F(CopyRulesTest, DayFilesOfEveryDataFolderOfTheRunAreRefused) {
  const fs::path b = dir_.path() / "b";
  const fs::path c = dir_.path() / "c";
  const fs::path elsewhere = dir_.path() / "elsewhere";
  write_day(b, 1);  // B's own file of today, not open
  write_bytes(elsewhere / day_file().filename().string(), "x");
  write_bytes(data_ / "notes.csv", "x");
  auto s = logging_session({b, c});
  const std::string today = day_file().filename().string();
  const std::string other_day = "KALDO8_2025-12-24.csv";
  const std::string alarms = alarm_file().filename().string();

  const struct {
    fs::path target;
    Target expected;
  } cases[] = {
      // Today's pair in the folder of the settings at start, also spelt
      // another way.
      {day_file(), Target::day_file},
      {alarm_file(), Target::day_file},
      {dir_.path() / "b" / ".." / "data" / today, Target::day_file},
      // Every data folder of the run, any date, existing or not; C's file
      // of today is the live one.
      {c / today, Target::day_file},
      {data_ / other_day, Target::day_file},
      {b / today, Target::day_file},
      {b / alarms, Target::day_file},
      {c / other_day, Target::day_file},
      {b / "kaldo8_2026-03-14.CSV", Target::day_file},
      // Other names there, and day-file names elsewhere, are the user's.
      {data_ / "notes.csv", Target::existing_file},
      {data_ / "copy.csv", Target::new_file},
      {elsewhere / today, Target::existing_file},
      {dir_.path() / "usb" / today, Target::new_file},
      {b / "sub" / today, Target::new_file},
  };
  for (const auto& c : cases) EXPECT_EQ(s->copy_target(c.target), c.expected) << c.target;
}

#ifndef _WIN32
TEST_F(CopyRulesTest, ALinkIsNoWayRound) {
  auto s = logging_session();
  fs::create_directory_symlink(data_, dir_.path() / "shortcut");
  fs::create_hard_link(day_file(), dir_.path() / "hard.csv");
  EXPECT_EQ(s->copy_target(dir_.path() / "shortcut" / day_file().filename()), Target::day_file);
  EXPECT_EQ(s->copy_target(dir_.path() / "shortcut" / "KALDO8_2020-01-01.csv"), Target::day_file);
  EXPECT_EQ(s->copy_target(dir_.path() / "hard.csv"), Target::day_file);
}
#endif

TEST_F(CopyRulesTest, TheCopyItselfRefusesADayFileAndLosesNoRow) {
  const fs::path b = dir_.path() / "b";
  write_day(b, 3);
  auto s = logging_session({b});
  const std::string before_a = read_bytes(day_file());
  const std::string before_b = read_bytes(b / day_file().filename());
  for (const fs::path& target : {day_file(), b / day_file().filename()})
    EXPECT_THROW(s->copy_day_file(target), FileError) << target;
  EXPECT_EQ(read_bytes(day_file()), before_a);
  EXPECT_EQ(read_bytes(b / day_file().filename()), before_b);
  // B's file is the live one now: rows still go on at its end.
  feed(*s, reading());
  EXPECT_EQ(read_bytes(b / day_file().filename()).rfind(before_b, 0), 0u);
  EXPECT_GT(read_bytes(b / day_file().filename()).size(), before_b.size());
}

// A file of the user's own (a chart picture, a statistics table) keeps the
// same rules as a copy, and the next dialog opens where it went.
TEST_F(CopyRulesTest, AnotherFileSavedKeepsTheSameRules) {
  const fs::path b = dir_.path() / "b";
  write_day(b, 2);
  auto s = logging_session({b});
  const fs::path usb = dir_.path() / "usb";
  fs::create_directories(usb);
  const std::string before_a = read_bytes(day_file());
  const std::string before_b = read_bytes(b / day_file().filename());
  for (const fs::path& target :
       {day_file(), b / day_file().filename(), b / "KALDO8_2020-01-01.csv"})
    EXPECT_THROW(s->save_export(target, "stats"), FileError) << target;
  EXPECT_EQ(read_bytes(day_file()), before_a);
  EXPECT_EQ(read_bytes(b / day_file().filename()), before_b);
  EXPECT_FALSE(fs::exists(b / "KALDO8_2020-01-01.csv"));
  EXPECT_EQ(s->copy_start_folder(), comparable_path(documents()));

  write_bytes(usb / "stats.csv", "older and longer");
  s->save_export(usb / "stats.csv", "stats");
  EXPECT_EQ(read_bytes(usb / "stats.csv"), "stats");
  EXPECT_EQ(s->copy_start_folder(), comparable_path(usb));
}

}  // namespace
}  // namespace kaldo::testing
