// The time of a day file's last row, read from the file's end.
#include <gtest/gtest.h>

#include <string>

#include "storage/day_reader.h"
#include "storage_test_util.h"
#include "test_env.h"

namespace kaldo {
namespace {

using test::BOM;
using test::DATA_HEADER;
using testing::TempDir;
using testing::write_bytes;

// Rows stand five seconds apart from midnight: row 3999 comes 19,995 seconds in, at 05:33:15, so
// all the rows used here share one date.
LocalTime time_of(int i) { return make_local(2026, 1, 31) + std::chrono::seconds(5 * i); }

// Row i as this program writes it: S1 reads i degrees, the rest are missing.
std::string row(int i, const std::string& model = "KALDO8") {
  // The value wraps after 50 rows (row 3999 reads 49), so the time is what tells one row from
  // another.
  std::string text = format_date(local_date(time_of(i))) + ";" + format_time(time_of(i)) + ";" +
                     model + ";COM3;" + std::to_string(i % 50) + ";1;1;OK";
  for (int p = 1; p < MAX_PROBES; ++p) text += ";;0;0;BRAK SONDY";
  return text + "\n";
}

// Rows 0 to n - 1: 4,000 of them are several times the part read from the end.
std::string rows(int n, const std::string& model = "KALDO8") {
  std::string text;
  for (int i = 0; i < n; ++i) text += row(i, model);
  return text;
}

TEST(LastRowTime, FromTheFilesEnd) {
  constexpr int MANY = 4000;
  // Whole lines of 17 bytes are added until 102,400 is passed: 6,024 lines, 102,408 bytes, which
  // puts the last real row far from the file's end.
  const std::string garbage_lines = [] {
    std::string g;
    while (g.size() < 100 * 1024) g += "not a row at all\n";
    return g;
  }();
  // A row short of its last four bytes has lost "NDY" and the line feed, so it must not count and
  // row 3999 stays the answer. With line feeds inside a quoted model, a line feed alone does not
  // prove that a row ended.
  const struct {
    const char* name;
    std::string bytes;
    std::optional<LocalTime> last;
  } cases[] = {
      {"empty", "", std::nullopt},
      {"header alone", BOM + DATA_HEADER, std::nullopt},
      {"a few rows", BOM + DATA_HEADER + rows(3), time_of(2)},
      {"a few rows, the last cut by a crash", BOM + DATA_HEADER + rows(3) + "2026-01-31;00:00:1",
       time_of(2)},
      {"a full day", BOM + DATA_HEADER + rows(MANY), time_of(MANY - 1)},
      {"a full day, the last row cut inside its last field",
       BOM + DATA_HEADER + rows(MANY) + row(MANY).substr(0, row(MANY).size() - 4),
       time_of(MANY - 1)},
      {"a full day and empty lines", BOM + DATA_HEADER + rows(MANY) + "\n\n\n", time_of(MANY - 1)},
      {"a full day, then lines that are no rows", BOM + DATA_HEADER + rows(MANY) + garbage_lines,
       time_of(MANY - 1)},
      {"line feeds inside a field", BOM + DATA_HEADER + rows(MANY, "\"two\nlines\""),
       time_of(MANY - 1)},
      {"line feeds and quotes inside a field", BOM + DATA_HEADER + rows(MANY, "\"a\n\"\"b\""),
       time_of(MANY - 1)},
      {"another program's header",
       "Czas;Data\n" +
           [] {
             // Time stands before date here, so the columns have to be found from the header, not
             // from their usual places.
             std::string text;
             for (int i = 0; i < MANY; ++i)
               text += format_time(time_of(i)) + ";" + format_date(local_date(time_of(i))) + "\n";
             return text;
           }(),
       time_of(MANY - 1)},
      {"no header row end", std::string(300 * 1024, 'x'), std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir tmp;
    write_bytes(tmp / "day.csv", c.bytes);
    EXPECT_EQ(last_row_time(tmp / "day.csv"), c.last);
  }
  TempDir tmp;
  // Neither path is a readable file; both must give no time, and an exception would fail the test.
  EXPECT_EQ(last_row_time(tmp / "missing.csv"), std::nullopt);
  EXPECT_EQ(last_row_time(tmp.path()), std::nullopt);  // a folder
}

}  // namespace
}  // namespace kaldo
