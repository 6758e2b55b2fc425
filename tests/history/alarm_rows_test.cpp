// Alarm files read back for the history view's alarm list.
#include "history/alarm_rows.h"

#include <gtest/gtest.h>

#include "history_days.h"

namespace kaldo::testing {
namespace {

class AlarmRowsTest : public HistoryDays {
 protected:
  const LocalDate day_ = date(2026, 3, 3);
};

TEST_F(AlarmRowsTest, ReadsBackWhatTheStorageWrote) {
  write_alarm(make_local(2026, 3, 3, 6, 0, 5), 1, "ALARM_GORNY", 8.26, 8.0,
              "Przekroczenie alarmu górnego");
  write_alarm(make_local(2026, 3, 3, 6, 40), 1, "ALARM_USTAPIL", std::nullopt, std::nullopt,
              "Temperatura wróciła; \"do\" zakresu");
  DayFileReport report;
  const auto rows = load_alarm_rows(alarm_file(day_), 50000, &report);
  EXPECT_EQ(rows, (std::vector<AlarmRow>{
                      {make_local(2026, 3, 3, 6, 0, 5), "S2", "ALARM_GORNY", 8.26, 8.0,
                       "Przekroczenie alarmu górnego"},
                      {make_local(2026, 3, 3, 6, 40), "S2", "ALARM_USTAPIL", std::nullopt,
                       std::nullopt, "Temperatura wróciła; \"do\" zakresu"},
                  }));
  EXPECT_TRUE(report.readable);
  EXPECT_TRUE(report.own_header);
  EXPECT_EQ(report.rows, 2);
  EXPECT_EQ(report.unreadable_rows, 0);
}

TEST_F(AlarmRowsTest, DamagedRowsAreLeftOutAndCounted) {
  write_alarm(make_local(2026, 3, 3, 6), 0, "ALARM_DOLNY", -1.5, -1.0, "a");
  const std::string good = read_bytes(alarm_file(day_));
  write_bytes(alarm_file(day_), good +
                                    "2026-03-03;06:10:0\n"                // cut short by a crash
                                    "\n"                                  // no row
                                    "2026-03-03;07:00:00;S1;X;\xff;;b\n"  // not UTF-8
                                    "yesterday;07:00:00;S1;X;;;c\n"       // no date
                                    "2026-03-03;08:00:00;S3;BRAK_SONDY;;;Sonda nieobecna\n");
  const std::string before = read_bytes(alarm_file(day_));
  DayFileReport report;
  const auto rows = load_alarm_rows(alarm_file(day_), 50000, &report);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].kind, "ALARM_DOLNY");
  EXPECT_EQ(rows[1].probe, "S3");
  EXPECT_EQ(rows[1].time, make_local(2026, 3, 3, 8));
  EXPECT_EQ(report.rows, 5);
  EXPECT_EQ(report.unreadable_rows, 3);
  EXPECT_EQ(read_bytes(alarm_file(day_)), before);  // only read
}

TEST_F(AlarmRowsTest, AnotherVersionsColumnsAreFoundByName) {
  write_bytes(alarm_file(day_),
              "\xEF\xBB\xBFSonda;Czas;Data;Typ;Nowa;Opis\n"
              "S4;9:05:00;2026-03-03;ALARM_GORNY;x;nowy opis\n"
              "S5;9:06:00;2026-03-03\n");
  DayFileReport report;
  const auto rows = load_alarm_rows(alarm_file(day_), 50000, &report);
  EXPECT_EQ(rows, (std::vector<AlarmRow>{
                      {make_local(2026, 3, 3, 9, 5), "S4", "ALARM_GORNY", {}, {}, "nowy opis"},
                      {make_local(2026, 3, 3, 9, 6), "S5", "", {}, {}, ""},
                  }));
  EXPECT_TRUE(report.readable);
  EXPECT_FALSE(report.own_header);
}

TEST_F(AlarmRowsTest, WhatCannotBeReadGivesNoRowsAndSaysSo) {
  const struct {
    const char* what;
    std::optional<std::string> bytes;  // absent: a folder in the file's place
  } cases[] = {
      {"no header", std::string()},
      {"header not UTF-8", std::string("Data;Czas\xff\n2026-03-03;01:00:00\n")},
      {"a folder", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(alarm_file(day_));
    if (c.bytes)
      write_bytes(alarm_file(day_), *c.bytes);
    else
      std::filesystem::create_directory(alarm_file(day_));
    DayFileReport report;
    report.rows = 99;
    EXPECT_TRUE(load_alarm_rows(alarm_file(day_), 50000, &report).empty());
    EXPECT_FALSE(report.readable);
    EXPECT_EQ(report.rows, 0);
  }
  DayFileReport report;
  EXPECT_TRUE(load_alarm_rows(dir_ / "missing.csv", 50000, &report).empty());
  EXPECT_FALSE(report.readable);
}

TEST_F(AlarmRowsTest, StopsAtTheRowLimitAndSaysThereWasMore) {
  for (int i = 0; i < 4; ++i)
    write_alarm(make_local(2026, 3, 3, 10, i), 0, "ALARM_GORNY", 9.0, 8.0, "a");
  DayFileReport report;
  EXPECT_EQ(load_alarm_rows(alarm_file(day_), 3, &report).size(), 3u);
  EXPECT_TRUE(report.more_rows);
  EXPECT_EQ(load_alarm_rows(alarm_file(day_), 4, &report).size(), 4u);
  EXPECT_FALSE(report.more_rows);
}

}  // namespace
}  // namespace kaldo::testing
