// The day files' names: the one that names them and the one that recognises
// them must agree, and nothing else may pass for one.
#include <gtest/gtest.h>

#include "common/file_error.h"
#include "storage/daily_storage.h"

namespace kaldo {
namespace {

TEST(DayFileName, RecognisesWhatDayFileNameMakes) {
  for (const LocalDate date :
       {LocalDate{std::chrono::year(2026), std::chrono::month(1), std::chrono::day(31)},
        LocalDate{std::chrono::year(1999), std::chrono::month(12), std::chrono::day(1)}}) {
    for (const auto which : {DailyStorage::DayFile::data, DailyStorage::DayFile::alarms,
                             DailyStorage::DayFile::audit}) {
      const auto name = DailyStorage::day_file_name("KALDO8", date, which);
      EXPECT_TRUE(DailyStorage::is_day_file_name("KALDO8", name)) << name;
      EXPECT_EQ(DailyStorage::date_of_day_file("KALDO8", name, which), date) << name;
    }
    // Each kind's date only from its own names.
    EXPECT_FALSE(DailyStorage::date_of_day_file(
        "KALDO8", DailyStorage::day_file_name("KALDO8", date, DailyStorage::DayFile::audit),
        DailyStorage::DayFile::data));
  }
}

TEST(DayFileName, OnlyThatFormIsADayFile) {
  const struct {
    const char* name;
    bool day_file;
  } cases[] = {
      {"KALDO8_2026-01-31.csv", true},
      {"KALDO8_ALARMY_2026-01-31.csv", true},
      {"KALDO8_AUDYT_2026-01-31.csv", true},  // the audit trail: no copy replaces it either
      {"kaldo8_audyt_2026-01-31.csv", true},
      {"KALDO8_AUDIT_2026-01-31.csv", false},
      // Windows takes these for the same files.
      {"kaldo8_2026-01-31.CSV", true},
      {"Kaldo8_Alarmy_2026-01-31.Csv", true},
      // Any date of that form, as a folder may hold files of other days.
      {"KALDO8_0000-99-99.csv", true},
      {"KALDO8_2026-01-31.csv.bak", false},
      {"KALDO8_2026-01-31.txt", false},
      {"KALDO8_2026-1-31.csv", false},
      {"KALDO8_2026_01_31.csv", false},
      {"KALDO8_2026-01-3x.csv", false},
      {"KALDO8-2026-01-31.csv", false},
      {"KALDO4_2026-01-31.csv", false},
      {"XKALDO8_2026-01-31.csv", false},
      {"KALDO8_ALARM_2026-01-31.csv", false},
      {"KALDO8_ALARMY_2026-01-31", false},
      {"kopia KALDO8_2026-01-31.csv", false},
      {"KALDO8_2026-01-31 .csv", false},
      {"KALDO8_٢٠٢٦-01-31.csv", false},  // digits of another script
      {"mine.csv", false},
      {"", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(DailyStorage::is_day_file_name("KALDO8", path_from_utf8(c.name)), c.day_file)
        << c.name;
  EXPECT_TRUE(DailyStorage::is_day_file_name("LOG", "LOG_2026-01-31.csv"));
  EXPECT_FALSE(DailyStorage::is_day_file_name("LOG", "KALDO8_2026-01-31.csv"));
}

}  // namespace
}  // namespace kaldo
