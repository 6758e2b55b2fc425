// The days offered by the history chooser, from a folder of day files.
#include "history/day_list.h"

#include <gtest/gtest.h>

#include "history_days.h"

namespace kaldo::testing {
namespace {

TEST(DayFileNames, OnlyTheNamesTheStorageGivesHaveADate) {
  const LocalDate day = date(2026, 3, 3);
  using File = DailyStorage::DayFile;
  EXPECT_EQ(DailyStorage::date_of_day_file("KALDO8", "KALDO8_2026-03-03.csv"), day);
  EXPECT_EQ(DailyStorage::date_of_day_file("KALDO8", "KALDO8_ALARMY_2026-03-03.csv", File::alarms),
            day);
  EXPECT_EQ(DailyStorage::date_of_day_file("LAB", DailyStorage::day_file_name("LAB", day)), day);
  const char* others[] = {
      "KALDO8_ALARMY_2026-03-03.csv",  // an alarm file is no data file
      "KALDO8_2026-02-30.csv",         // no such date
      "KALDO8_2026-3-3.csv",           // not the storage's spelling
      "KALDO8_2026-03-03.CSV",
      "KALDO8_2026-03-03.csv.bak",
      "KALDO4_2026-03-03.csv",
      "XKALDO8_2026-03-03.csv",
      "KALDO8__2026-03-03.csv",
      "KALDO8_2026-03-0a.csv",
      "KALDO8_+026-03-03.csv",
      "2026-03-03.csv",
      ".csv",
      "",
  };
  for (const char* name : others) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(DailyStorage::date_of_day_file("KALDO8", name));
  }
  EXPECT_FALSE(DailyStorage::date_of_day_file("KALDO8", "KALDO8_2026-03-03.csv", File::alarms));
}

class DayListTest : public HistoryDays {};

TEST_F(DayListTest, ListsTheDaysWithADataFileOldestFirst) {
  write({flat_row(make_local(2026, 3, 5, 8), 4.0)});
  write(
      {flat_row(make_local(2026, 2, 28, 23, 59, 59), 4.0), flat_row(make_local(2026, 3, 1), 4.0)});
  // An alarm file alone, other programs' files, a folder named like a day file.
  write_alarm(make_local(2026, 3, 9, 12), 0, "ALARM_GORNY", 9.0, 8.0, "x");
  std::filesystem::remove(data_file(date(2026, 3, 9)));
  write_bytes(dir_ / "KALDO8_2026-03-07.csv.tmp", "x");
  write_bytes(dir_ / "OTHER_2026-03-07.csv", "x");
  std::filesystem::create_directory(dir_ / "KALDO8_2026-03-08.csv");

  const DayList list = days_with_data(dir_.path(), "KALDO8");
  EXPECT_FALSE(list.error);
  EXPECT_EQ(list.days,
            (std::vector<LocalDate>{date(2026, 2, 28), date(2026, 3, 1), date(2026, 3, 5)}));
  EXPECT_EQ(days_with_data(dir_.path(), "OTHER").days, std::vector<LocalDate>{date(2026, 3, 7)});
}

TEST_F(DayListTest, AFolderNotMadeYetHasNoDaysAndNoError) {
  const DayList list = days_with_data(dir_ / "not-yet", "KALDO8");
  EXPECT_TRUE(list.days.empty());
  EXPECT_FALSE(list.error);
}

TEST_F(DayListTest, AFolderThatCannotBeReadGivesItsErrorNotACrash) {
  const auto file = dir_ / "a-file";
  write_bytes(file, "not a folder");
  const DayList list = days_with_data(file, "KALDO8");
  EXPECT_TRUE(list.days.empty());
  ASSERT_TRUE(list.error);
  EXPECT_NE(list.error->find("a-file"), std::string::npos) << *list.error;
}

}  // namespace
}  // namespace kaldo::testing
