// The audit trail's file: its layout, one change written whole or not at
// all, and a damaged file read as far as it reads.
#include "storage/audit_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "common/file_error.h"
#include "storage/daily_storage.h"
#include "storage/file_faults.h"
#include "test_env.h"

namespace kaldo {
namespace {

using testing::read_bytes;
using testing::TempDir;
using testing::write_bytes;

// The fraction of a second is there on purpose: the file keeps whole seconds, so 14:05:09.7 must
// read back as 14:05:09.
const LocalTime T = make_local(2026, 3, 29, 14, 5, 9, 700000);
// The mark is the three bytes of UTF-8's byte order mark, and it counts as part of the header in
// every comparison below.
const std::string HEADER =
    "\xEF\xBB\xBF"
    "Data;Czas;Konto;Ustawienie;Stara_wartosc;Nowa_wartosc\n";

// Takes the name from the program's own naming; the first test pins that name once as a literal,
// so a change of naming shows there.
std::filesystem::path audit_path(const std::filesystem::path& folder) {
  return folder /
         DailyStorage::day_file_name("KALDO8", local_date(T), DailyStorage::DayFile::audit);
}

TEST(AuditFile, ANewFileHasTheMarkTheHeaderAndOneRowPerSettingQuotedWhereNeeded) {
  TempDir dir;
  // Two levels are missing, so the append has to create the whole chain of folders.
  const auto folder = dir.path() / "not" / "yet";
  // A comma needs no quotes because the separator is a semicolon; a semicolon, a quote or a line
  // break inside a value does, and inner quotes are doubled.
  const std::vector<AuditRow> rows{
      {T, "jan", "S1_high", "8,00", "7,50"},
      {T, "jan", "S2_name", "", "Regał \"A\"; półka 2"},
      {T, "jan", "S3_name", "a\nb", std::string(200, 'x')},
  };
  append_audit_rows(folder, "KALDO8", rows);
  EXPECT_EQ(audit_path(folder).filename(), "KALDO8_AUDYT_2026-03-29.csv");
  EXPECT_EQ(read_bytes(audit_path(folder)),
            HEADER + "2026-03-29;14:05:09;jan;S1_high;8,00;7,50\n" +
                "2026-03-29;14:05:09;jan;S2_name;;\"Regał \"\"A\"\"; półka 2\"\n" +
                "2026-03-29;14:05:09;jan;S3_name;\"a\nb\";" + std::string(200, 'x') + "\n");
  // Every field reads back as written.
  const AuditReading back = load_audit_rows(audit_path(folder));
  EXPECT_TRUE(back.readable);
  EXPECT_EQ(back.unreadable_rows, 0);
  ASSERT_EQ(back.rows.size(), 3u);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    AuditRow expected = rows[i];
    // The one difference allowed between what was written and what is read is the lost fraction of
    // a second.
    expected.time = std::chrono::floor<std::chrono::seconds>(T);
    EXPECT_EQ(back.rows[i], expected);
  }

  // A second change follows: no second mark or header.
  append_audit_rows(folder, "KALDO8", std::vector<AuditRow>{{T, "ewa", "language", "PL", "DE"}});
  EXPECT_EQ(load_audit_rows(audit_path(folder)).rows.size(), 4u);
  // The search starts at byte 1 to pass over the header at byte 0, so any hit would be a second
  // one.
  EXPECT_EQ(read_bytes(audit_path(folder)).find(HEADER, 1), std::string::npos);
}

TEST(AuditFile, AChangeThatCannotBeWrittenLeavesTheFileAsItWas) {
  TempDir dir;
  append_audit_rows(dir.path(), "KALDO8",
                    std::vector<AuditRow>{{T, "jan", "language", "PL", "EN"}});
  const std::string before = read_bytes(audit_path(dir.path()));
  // The commit fails: the rows are cut off again, none of them stays.
  file_ops::fault_hook = [](file_ops::Operation op, std::size_t) -> std::optional<file_ops::Fault> {
    // Only the commit fails; an empty answer lets every other operation go through.
    if (op == file_ops::Operation::commit) return file_ops::Fault{EIO, 0};
    return std::nullopt;
  };
  // Two rows, so that a change left half written would show in the byte comparison.
  const std::vector<AuditRow> two{{T, "jan", "S1_low", "0,00", "2,00"},
                                  {T, "jan", "S1_high", "100,00", "8,00"}};
  EXPECT_THROW(append_audit_rows(dir.path(), "KALDO8", two), FileError);
  // The hook is global, so it has to be cleared before anything else is written, here or in a
  // later test.
  file_ops::fault_hook = nullptr;
  EXPECT_EQ(read_bytes(audit_path(dir.path())), before);

  // A folder that is a file: a clear error, nothing made.
  write_bytes(dir.path() / "blocker", "x");
  try {
    append_audit_rows(dir.path() / "blocker" / "data", "KALDO8", two);
    ADD_FAILURE() << "no error";
  } catch (const FileError& e) {
    EXPECT_NE(std::string(e.what()), "");
  }
}

TEST(AuditFile, ADamagedFileReadsAsFarAsItReads) {
  TempDir dir;
  const auto path = audit_path(dir.path());
  // The header counts neither as a row nor as unreadable. The garbage case has two line ends and
  // no usable row, hence 0 and 2; an empty file gives 0 and 0.
  const struct {
    const char* what;
    std::string text;
    std::size_t rows;
    int unreadable;
  } cases[] = {
      {"the program's own", HEADER + "2026-03-29;14:05:09;jan;language;PL;EN\n", 1, 0},
      {"no mark, no header", "2026-03-29;14:05:09;jan;language;PL;EN\n", 1, 0},
      {"a row cut short by a crash",
       HEADER + "2026-03-29;14:05:09;jan;language;PL;EN\n2026-03-29;14:0", 1, 1},
      {"cut inside a quoted name",
       HEADER + "2026-03-29;14:05:09;jan;language;PL;EN\n2026-03-29;14:06:00;jan;S1_name;;\"Reg", 1,
       1},
      {"a time that is none", HEADER + "2026-03-29;25:00:00;jan;language;PL;EN\n", 0, 1},
      {"not UTF-8", HEADER + "2026-03-29;14:05:09;j\xFF;language;PL;EN\n", 0, 1},
      {"an empty file", "", 0, 0},
      {"garbage", "\x01\x02;;\n;\n", 0, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    write_bytes(path, c.text);
    const AuditReading r = load_audit_rows(path);
    // Damage never makes the file itself unreadable; that answer is kept for a file that cannot be
    // read at all, such as the missing one at the end of this test.
    EXPECT_TRUE(r.readable);
    EXPECT_EQ(r.rows.size(), c.rows);
    EXPECT_EQ(r.unreadable_rows, c.unreadable);
  }
  // After a crash-cut row the next change starts a row of its own, and the
  // cut row never reads as a change, wherever it was cut.
  const std::string whole = "2026-03-29;14:05:09;jan;S1_name;Mroźnia;\"Regał \"\"A\"\"\"";
  // The cuts run from one byte to all but the last, so they fall inside the date, inside the
  // two-byte ź and between doubled quotes. Cut after "Regał " and its first inner quote, the row
  // looks complete with six fields, yet it must still count as unreadable.
  for (std::size_t cut = 1; cut < whole.size(); ++cut) {
    SCOPED_TRACE(cut);
    write_bytes(path, HEADER + "2026-03-29;14:05:09;jan;language;PL;EN\n" + whole.substr(0, cut));
    append_audit_rows(dir.path(), "KALDO8",
                      std::vector<AuditRow>{{T, "jan", "language", "EN", "DE"}});
    const AuditReading after = load_audit_rows(path);
    // The row before the cut and the row appended after it both survive; the fragment between them
    // is the single unreadable one.
    ASSERT_EQ(after.rows.size(), 2u);
    EXPECT_EQ(after.rows[0].new_value, "EN");
    EXPECT_EQ(after.rows[1].new_value, "DE");
    EXPECT_EQ(after.unreadable_rows, 1);
  }
  EXPECT_FALSE(load_audit_rows(dir.path() / "none.csv").readable);
}

}  // namespace
}  // namespace kaldo
