// The reliability run's row check: it has to catch what equal totals hide.
#include "row_check.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace kaldo::e2e {
namespace {

const std::string HEADER = [] {
  std::string h = std::string("\xEF\xBB\xBF") + "Data;Czas;Model;Port";
  for (int n = 1; n <= 8; ++n) {
    const std::string s = "S" + std::to_string(n);
    h += ";" + s + "_C;" + s + "_Present;" + s + "_Valid;" + s + "_Status";
  }
  return h + "\n";
}();

// S1 reads `t1`; S2 to S7 fixed readings; S8 has no probe.
std::string cells(const std::string& t1, const char* sep_status) {
  const char* rest[] = {"22,25", "19,80", "23,10", "-18,40", "4,05", "25,00"};
  std::string out = t1 + ";1;1" + sep_status;
  for (const char* t : rest) out += std::string(";") + t + ";1;1" + sep_status;
  return out + ";;0;0" + (*sep_status ? ";BRAK SONDY" : "");
}

std::string clock_text(int second_of_day) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", second_of_day / 3600, second_of_day / 60 % 60,
                second_of_day % 60);
  return text;
}

std::string answer(const std::string& date, int second_of_day, const std::string& t1) {
  return date + "T" + clock_text(second_of_day) + ".731000;" + cells(t1, "") + "\n";
}

std::string row(const std::string& date, int second_of_day, const std::string& t1) {
  return date + ";" + clock_text(second_of_day) + ";KALDO8;/dev/ttyUSB90;" + cells(t1, ";OK") +
         "\n";
}

constexpr int T = 10 * 3600;  // 10:00:00
const std::string DAY = "2026-03-03";

std::string three_answers() {
  return answer(DAY, T, "21,50") + answer(DAY, T + 5, "21,75") + answer(DAY, T + 10, "22,00");
}

TEST(RowCheck, EachAnsweredPollAgainstItsOwnRow) {
  const std::string r0 = row(DAY, T, "21,50");
  const std::string r1 = row(DAY, T + 5, "21,75");
  const std::string r2 = row(DAY, T + 10, "22,00");
  const struct {
    const char* name;
    std::string file;
    long rows, matched, missing, duplicated, torn, unexpected;
  } cases[] = {
      {"every poll has its row", HEADER + r0 + r1 + r2, 3, 3, 0, 0, 0, 0},
      {"a row lost, another doubled: equal totals", HEADER + r0 + r1 + r1, 3, 2, 1, 1, 0, 0},
      {"a fragment a crash left, closed by the next row",
       HEADER + r0 + "2026-03-03;10:00:05;KAL\n" + r1 + r2, 4, 3, 0, 0, 1, 0},
      {"a row still unfinished at the end", HEADER + r0 + r1 + r2.substr(0, 40), 3, 2, 1, 0, 1, 0},
      {"a row with other readings", HEADER + r0 + row(DAY, T + 5, "21,70") + r2, 3, 2, 1, 0, 0, 1},
      {"a row far from its poll's time", HEADER + r0 + r1 + row(DAY, T + 14, "22,00"), 3, 2, 1, 0,
       0, 1},
      {"a row one second early or three late is its poll's",
       HEADER + row(DAY, T - 1, "21,50") + row(DAY, T + 8, "21,75") + r2, 3, 3, 0, 0, 0, 0},
      {"a second header inside the file", HEADER + r0 + HEADER + r1 + r2, 4, 3, 0, 0, 1, 0},
      {"an empty file", "", 0, 0, 3, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const RowCheck check = check_rows(three_answers(), {{"day.csv", c.file}});
    EXPECT_EQ(check.answered, 3);
    EXPECT_EQ(check.rows, c.rows);
    EXPECT_EQ(check.matched, c.matched);
    EXPECT_EQ(check.missing, c.missing);
    EXPECT_EQ(check.duplicated, c.duplicated);
    EXPECT_EQ(check.torn, c.torn);
    EXPECT_EQ(check.unexpected, c.unexpected);
    const bool sound = c.missing + c.duplicated + c.torn + c.unexpected == 0;
    EXPECT_EQ(check.sound(), sound);
    EXPECT_EQ(check.problems.empty(), sound) << describe(check);
  }
}

// Polls around midnight are found in both days' files.
TEST(RowCheck, RowsOverTwoDays) {
  const std::string next = "2026-03-04";
  const std::string log = answer(DAY, 86399, "21,50") + answer(next, 4, "21,75");
  const RowCheck check = check_rows(log, {{"a.csv", HEADER + row(DAY, 86399, "21,50")},
                                          {"b.csv", HEADER + row(next, 4, "21,75")}});
  EXPECT_TRUE(check.sound()) << describe(check);
  EXPECT_EQ(check.matched, 2);
}

}  // namespace
}  // namespace kaldo::e2e
