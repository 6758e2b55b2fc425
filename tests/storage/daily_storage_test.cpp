#include "storage/daily_storage.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <functional>

#include "common/file_error.h"
#include "samples.h"
#include "storage/day_reader.h"
#include "storage_test_util.h"
#include "test_env.h"

#ifdef __linux__
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#endif

namespace kaldo {
namespace {

using test::ALARM_HEADER;
using test::BOM;
using test::DATA_HEADER;
using testing::read_bytes;
using testing::sample_of;
using testing::TempDir;
using testing::write_bytes;

const std::vector<bool> FIXTURE_PRESENT{true, true, false, true, true, true, true, true};
const std::vector<bool> FIXTURE_VALID{true, true, false, true, true, true, false, true};
const std::vector<std::string> FIXTURE_STATUS{"OK", "ALARM DOLNY", "BRAK SONDY",   "OK",
                                              "OK", "ALARM GÓRNY", "BŁĄD ODCZYTU", ""};

// Every kind of probe slot: valid, alarms, missing, read error, the rounding
// edges, no status yet.
Sample fixture_sample(LocalTime at, const std::string& model = "KALDO8") {
  return sample_of(at, model, "COM3",
                   {23.456, -5.0, std::nullopt, -0.004, 0.005, 1234567.891, 0.0, -273.15},
                   FIXTURE_PRESENT, FIXTURE_VALID, FIXTURE_STATUS);
}

const std::string FIXTURE_ROW =
    "2026-01-31;14:05:09;KALDO8;COM3;23,46;1;1;OK;-5,00;1;1;ALARM DOLNY;;0;0;BRAK SONDY;"
    "-0,00;1;1;OK;0,01;1;1;OK;1234567,89;1;1;ALARM GÓRNY;0,00;1;0;BŁĄD ODCZYTU;-273,15;1;1;\n";

// S1 reads t1, the other seven probes are missing.
Sample plain_sample(LocalTime at, double t1 = 21.5) {
  std::vector<std::optional<double>> temperatures(MAX_PROBES);
  temperatures[0] = t1;
  std::vector<bool> present(MAX_PROBES, false);
  present[0] = true;
  std::vector<std::string> statuses(MAX_PROBES, "BRAK SONDY");
  statuses[0] = "OK";
  return sample_of(at, "KALDO8", "COM3", temperatures, present, present, statuses);
}

std::size_t count_lines(const std::string& text) {
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

TEST(DailyStorage, WritesExactBytesIntoANewFolder) {
  TempDir tmp;
  DailyStorage storage(tmp / "a" / "b");
  const auto at = make_local(2026, 1, 31, 14, 5, 9, 999999);
  EXPECT_TRUE(storage.ensure_date(at));
  const auto data = tmp / "a" / "b" / "KALDO8_2026-01-31.csv";
  const auto alarms = tmp / "a" / "b" / "KALDO8_ALARMY_2026-01-31.csv";
  EXPECT_EQ(storage.current_data_path, data);
  EXPECT_EQ(storage.current_alarm_path, alarms);
  // The alarm file gets its header even when no event follows.
  EXPECT_EQ(read_bytes(alarms), BOM + ALARM_HEADER);

  EXPECT_FALSE(storage.write_sample(fixture_sample(at)));
  storage.write_alarm_event(at, 5, "ALARM_GORNY", 31.5, 30.0, "Przekroczenie alarmu górnego");
  storage.write_alarm_event(at, 0, "BRAK_SONDY", std::nullopt, std::nullopt,
                            "Sonda odłączona, sprawdź");
  EXPECT_EQ(read_bytes(data), BOM + DATA_HEADER + FIXTURE_ROW);
  EXPECT_EQ(read_bytes(alarms),
            BOM + ALARM_HEADER +
                "2026-01-31;14:05:09;S6;ALARM_GORNY;31,50;30,00;"
                "Przekroczenie alarmu górnego\n"
                "2026-01-31;14:05:09;S1;BRAK_SONDY;;;Sonda odłączona, sprawdź\n");
}

// A sample with one probe reported and no origin at all.
TEST(DailyStorage, UnreportedProbesAreWrittenAsEmptySlots) {
  TempDir tmp;
  DailyStorage storage(tmp.path());
  Sample s;
  s.timestamp = make_local(2026, 1, 31, 8, 0, 0);
  s.readings = testing::readings_of({1.0}, {true}, {});
  storage.write_sample(s);
  std::string slots;
  for (int i = 1; i < MAX_PROBES; ++i) slots += ";;0;0;";
  EXPECT_EQ(read_bytes(tmp / "KALDO8_2026-01-31.csv"),
            BOM + DATA_HEADER + "2026-01-31;08:00:00;;;1,00;1;0;" + slots + "\n");
}

TEST(DailyStorage, FieldQuoting) {
  const struct {
    const char* field;
    const char* written;
  } cases[] = {
      {"KALDO8", "KALDO8"},         {"", ""},
      {"a;b", "\"a;b\""},           {"say \"hi\"", "\"say \"\"hi\"\"\""},
      {"\"", "\"\"\"\""},           {"two\nlines", "\"two\nlines\""},
      {"cr\rhere", "\"cr\rhere\""}, {"1,5 and\ttab", "1,5 and\ttab"},
      {" spaced ", " spaced "},
  };
  for (const auto& c : cases) {
    std::string line;
    append_csv_field(line, c.field);
    EXPECT_EQ(line, c.written) << c.field;
  }
}

TEST(DailyStorage, MarkAndHeaderOnlyOnNewOrEmptyFiles) {
  TempDir tmp;
  const auto data = tmp / "KALDO8_2026-03-01.csv";
  const auto alarms = tmp / "KALDO8_ALARMY_2026-03-01.csv";
  write_bytes(data, "");                       // empty: counts as new
  write_bytes(alarms, "whatever was here\n");  // has content: left as it is
  const auto at = make_local(2026, 3, 1, 10, 0, 0);
  {
    DailyStorage storage(tmp.path());
    storage.write_sample(plain_sample(at));
    storage.write_alarm_event(at, 7, "OK", 20.0, std::nullopt, "Powrót");
  }
  EXPECT_EQ(read_bytes(alarms), "whatever was here\n2026-03-01;10:00:00;S8;OK;20,00;;Powrót\n");

  // After a restart the day's files are appended to, with no second header.
  DailyStorage again(tmp.path());
  EXPECT_TRUE(again.write_sample(plain_sample(at + std::chrono::seconds(5), 22.0)));
  const std::string text = read_bytes(data);
  EXPECT_EQ(text.rfind(BOM), 0u);
  EXPECT_EQ(text.find("Data;"), BOM.size());
  EXPECT_EQ(text.find("Data;", BOM.size() + 1), std::string::npos);
  EXPECT_EQ(count_lines(text), 3u);
  EXPECT_EQ(load_day_samples(data).size(), 2u);
}

TEST(DailyStorage, EnsureDateOpensOncePerDate) {
  TempDir tmp;
  DailyStorage storage(tmp.path());
  const auto morning = make_local(2026, 5, 4, 6, 0, 0);
  EXPECT_FALSE(storage.current_date.has_value());
  EXPECT_TRUE(storage.ensure_date(morning));
  EXPECT_FALSE(storage.ensure_date(morning + std::chrono::hours(17)));
  EXPECT_EQ(storage.current_date, local_date(morning));

  storage.close();
  EXPECT_FALSE(storage.current_date.has_value());
  EXPECT_EQ(storage.current_data_path, tmp / "KALDO8_2026-05-04.csv");
  EXPECT_TRUE(storage.write_sample(plain_sample(morning)));
  EXPECT_FALSE(storage.write_sample(plain_sample(morning)));
}

TEST(DailyStorage, PairFollowsTheTimestampsDate) {
  TempDir tmp;
  DailyStorage storage(tmp.path(), "LOG");
  const auto before_midnight = make_local(2026, 1, 31, 23, 59, 59, 900000);
  const auto after_midnight = make_local(2026, 2, 1, 0, 0, 1);
  EXPECT_TRUE(storage.write_sample(plain_sample(before_midnight)));
  EXPECT_TRUE(storage.write_sample(plain_sample(after_midnight)));
  EXPECT_EQ(storage.current_date, local_date(after_midnight));
  // A reading of the old day handled late goes back into the old day's file.
  EXPECT_TRUE(storage.write_sample(plain_sample(before_midnight, 19.0)));
  EXPECT_EQ(storage.current_data_path, tmp / "LOG_2026-01-31.csv");
  storage.write_alarm_event(after_midnight, 0, "ALARM_GORNY", 40.0, 30.0, "x");
  EXPECT_EQ(storage.current_date, local_date(after_midnight));

  const std::string old_day = read_bytes(tmp / "LOG_2026-01-31.csv");
  EXPECT_EQ(old_day.rfind(BOM + DATA_HEADER, 0), 0u);
  EXPECT_EQ(old_day.find("Data;", BOM.size() + 1), std::string::npos);
  EXPECT_EQ(count_lines(old_day), 3u);
  EXPECT_EQ(count_lines(read_bytes(tmp / "LOG_2026-02-01.csv")), 2u);
  EXPECT_EQ(read_bytes(tmp / "LOG_ALARMY_2026-01-31.csv"), BOM + ALARM_HEADER);
  EXPECT_EQ(count_lines(read_bytes(tmp / "LOG_ALARMY_2026-02-01.csv")), 2u);
  const auto old_samples = load_day_samples(tmp / "LOG_2026-01-31.csv");
  ASSERT_EQ(old_samples.size(), 2u);
  EXPECT_EQ(old_samples[1].temperature_at(0), 19.0);
}

TEST(DailyStorage, CopyWithoutACurrentFileFails) {
  TempDir tmp;
  DailyStorage storage(tmp.path());
  try {
    storage.copy_current_data(tmp / "copy.csv");
    FAIL() << "no error";
  } catch (const FileError& e) {
    EXPECT_STREQ(e.what(), "Brak bieżącego pliku dziennego");
    EXPECT_EQ(e.code(), std::errc::no_such_file_or_directory);
  }
  // Also when the last data file has gone since.
  storage.ensure_date(make_local(2026, 1, 2));
  storage.close();
  std::filesystem::remove(*storage.current_data_path);
  EXPECT_THROW(storage.copy_current_data(tmp / "copy.csv"), FileError);
  EXPECT_FALSE(std::filesystem::exists(tmp / "copy.csv"));
}

#ifdef __linux__
TEST(DailyStorage, CopyKeepsContentTimesAndMode) {
  TempDir tmp;
  DailyStorage storage(tmp / "data");
  const auto at = make_local(2026, 6, 1, 12, 0, 0);
  storage.write_sample(plain_sample(at));
  const auto source = *storage.current_data_path;
  ASSERT_EQ(chmod(source.c_str(), 0640), 0);
  const struct timespec times[2] = {{1700000000, 123456789}, {1600000000, 987654321}};
  ASSERT_EQ(utimensat(AT_FDCWD, source.c_str(), times, 0), 0);

  const auto copy = tmp / "copy.csv";
  write_bytes(copy, "older and longer content that must go entirely\n\n\n");
  // Still open: the copy holds every row written so far.
  storage.copy_current_data(copy);
  EXPECT_EQ(read_bytes(copy), read_bytes(source));

  // After close the last data file is still the one copied.
  storage.close();
  std::filesystem::remove(copy);
  storage.copy_current_data(copy);
  // Reading the source for the copy may have moved its access time on.
  struct stat src {};
  struct stat st {};
  ASSERT_EQ(stat(source.c_str(), &src), 0);
  ASSERT_EQ(stat(copy.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(st.st_atim.tv_sec, src.st_atim.tv_sec);
  EXPECT_EQ(st.st_atim.tv_nsec, src.st_atim.tv_nsec);
  EXPECT_EQ(st.st_mtim.tv_sec, 1600000000);
  EXPECT_EQ(st.st_mtim.tv_nsec, 987654321);
  EXPECT_EQ(read_bytes(copy), read_bytes(source));
}
#endif

TEST(DailyStorage, CopyOntoItselfFailsAndKeepsTheFile) {
  TempDir tmp;
  DailyStorage storage(tmp.path());
  storage.write_sample(plain_sample(make_local(2026, 6, 1, 12, 0, 0)));
  const std::string before = read_bytes(*storage.current_data_path);
  EXPECT_THROW(storage.copy_current_data(*storage.current_data_path), FileError);
  EXPECT_EQ(read_bytes(*storage.current_data_path), before);
}

TEST(DailyStorage, CopyErrorsCarryTheSystemMessage) {
  TempDir tmp;
  DailyStorage storage(tmp.path());
  storage.write_sample(plain_sample(make_local(2026, 6, 1, 12, 0, 0)));
  const auto destination = tmp / "no such folder" / "copy.csv";
  try {
    storage.copy_current_data(destination);
    FAIL() << "no error";
  } catch (const FileError& e) {
    EXPECT_EQ(std::string(e.what()), "No such file or directory: " + path_to_utf8(destination));
  }
}

TEST(DailyStorage, CloseNeverThrows) {
  static_assert(noexcept(std::declval<DailyStorage&>().close()));
  TempDir tmp;
  DailyStorage storage(tmp.path());
  storage.close();
  storage.ensure_date(make_local(2026, 1, 1));
  storage.close();
  storage.close();
  EXPECT_FALSE(storage.current_date.has_value());
}

TEST(DailyStorage, FolderThatCannotBeMadeGivesTheSystemsMessage) {
  TempDir tmp;
  write_bytes(tmp / "plain file", "x");
  DailyStorage storage(tmp / "plain file" / "logs");
  const auto at = make_local(2026, 1, 31, 12, 0, 0);
  try {
    storage.write_sample(plain_sample(at));
    FAIL() << "no error";
  } catch (const FileError& e) {
    EXPECT_EQ(e.code(), std::errc::not_a_directory);
    EXPECT_EQ(std::string(e.what()),
              "Not a directory: " + path_to_utf8(tmp / "plain file" / "logs"));
  }
  EXPECT_FALSE(storage.current_date.has_value());

  // The owner picks another folder: the next write starts over there.
  storage.data_dir = tmp / "logs";
  EXPECT_TRUE(storage.write_sample(plain_sample(at)));
  EXPECT_EQ(load_day_samples(*storage.current_data_path).size(), 1u);
}

// The folder or a day's file is deleted, renamed or replaced while logging:
// the next row goes to the file at the path again (the folder made again, a
// new file with its mark and header), never on into a file nobody can find.
// Windows refuses to delete or rename a file that is open; then the rows go
// on into the file that stays.
TEST(DailyStorage, FilesGoneFromTheirPathsAreOpenedThereAnew) {
  namespace fs = std::filesystem;
  const auto at = make_local(2026, 3, 3, 10, 0, 0);
  const auto row = [&](int i) { return plain_sample(at + std::chrono::seconds(5 * i), 20.0 + i); };
  const auto alarm = [&](DailyStorage& storage, int i) {
    storage.write_alarm_event(at + std::chrono::seconds(5 * i), 0, "ALARM_GORNY", 30.0 + i, 30.0,
                              "Przekroczenie alarmu górnego");
  };
  // A day file of other rows to put in the data file's place.
  TempDir elsewhere;
  {
    DailyStorage other(elsewhere.path());
    other.write_sample(row(7));
  }
  const fs::path other_file = elsewhere / "KALDO8_2026-03-03.csv";

  const struct {
    const char* name;
    std::function<void(const fs::path& folder, const fs::path& data, const fs::path& alarms,
                       std::error_code& ec)>
        change;
    std::vector<int> data_rows;  // the rows the data file at its path then holds
    std::size_t alarm_lines;     // header included
  } cases[] = {
      {"folder removed",
       [](const fs::path& folder, const fs::path&, const fs::path&, std::error_code& ec) {
         fs::remove_all(folder, ec);
       },
       {1},
       2},
      {"data file removed",
       [](const fs::path&, const fs::path& data, const fs::path&, std::error_code& ec) {
         fs::remove(data, ec);
       },
       {1},
       3},
      {"data file renamed",
       [](const fs::path&, const fs::path& data, const fs::path&, std::error_code& ec) {
         fs::rename(data, data.string() + ".old", ec);
       },
       {1},
       3},
      {"data file replaced by another day file",
       [&](const fs::path&, const fs::path& data, const fs::path&, std::error_code& ec) {
         const fs::path copy = data.string() + ".new";
         fs::copy_file(other_file, copy, ec);
         if (!ec) fs::rename(copy, data, ec);
       },
       {7, 1},
       3},
      {"alarm file removed",
       [](const fs::path&, const fs::path&, const fs::path& alarms, std::error_code& ec) {
         fs::remove(alarms, ec);
       },
       {0, 1},
       2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir tmp;
    const fs::path folder = tmp / "data";
    DailyStorage storage(folder);
    storage.write_sample(row(0));
    alarm(storage, 0);
    EXPECT_FALSE(storage.reopened);
    const fs::path data = *storage.current_data_path;
    const fs::path alarms = *storage.current_alarm_path;

    std::error_code ec;
    c.change(folder, data, alarms, ec);
    storage.write_sample(row(1));
    alarm(storage, 1);

    std::vector<Sample> expected;
    if (ec) {
      // The system kept the open files in place.
      expected = {row(0), row(1)};
      EXPECT_FALSE(storage.reopened);
    } else {
      for (const int i : c.data_rows) expected.push_back(row(i));
      EXPECT_TRUE(storage.reopened);
      EXPECT_EQ(read_bytes(data).rfind(BOM + DATA_HEADER, 0), 0u);
      EXPECT_EQ(read_bytes(alarms).rfind(BOM + ALARM_HEADER, 0), 0u);
      EXPECT_EQ(count_lines(read_bytes(alarms)), c.alarm_lines);
    }
    EXPECT_EQ(load_day_samples(data), expected);
    EXPECT_EQ(storage.current_data_path, data);
  }
}

// Nothing happened to the files: they stay open, and nothing is reported.
TEST(DailyStorage, FilesInPlaceAreWrittenOnWithoutAReopen) {
  TempDir tmp;
  DailyStorage storage(tmp.path());
  const auto at = make_local(2026, 3, 3, 10, 0, 0);
  EXPECT_TRUE(storage.write_sample(plain_sample(at)));
  for (int i = 1; i < 4; ++i) {
    EXPECT_FALSE(storage.write_sample(plain_sample(at + std::chrono::seconds(i))));
    EXPECT_FALSE(storage.ensure_date(at + std::chrono::seconds(i)));
  }
  EXPECT_FALSE(storage.reopened);
  EXPECT_EQ(load_day_samples(*storage.current_data_path).size(), 4u);
}

// The folder is gone and cannot be made again: the row fails with the
// system's message, as any failed write does; once the folder can be made,
// the next row starts a new file there.
TEST(DailyStorage, AFolderThatCannotBeMadeAgainFailsTheRowUntilItCan) {
  TempDir tmp;
  const auto folder = tmp / "data";
  DailyStorage storage(folder);
  const auto at = make_local(2026, 3, 3, 10, 0, 0);
  storage.write_sample(plain_sample(at));
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
  if (ec) GTEST_SKIP() << "the system keeps open files: " << ec.message();
  write_bytes(folder, "x");  // a file where the folder was
  EXPECT_THROW(storage.write_sample(plain_sample(at + std::chrono::seconds(5))), FileError);
  EXPECT_THROW(storage.write_sample(plain_sample(at + std::chrono::seconds(10))), FileError);
  EXPECT_EQ(read_bytes(folder), "x");

  std::filesystem::remove(folder);
  storage.write_sample(plain_sample(at + std::chrono::seconds(15)));
  EXPECT_EQ(load_day_samples(folder / "KALDO8_2026-03-03.csv"),
            std::vector<Sample>{plain_sample(at + std::chrono::seconds(15))});
}

#ifdef __linux__
TEST(DailyStorage, FullDiskGivesTheSystemsMessageAndKeepsRowsWritten) {
  TempDir tmp;
  const auto at = make_local(2026, 1, 31, 12, 0, 0);
  {
    DailyStorage storage(tmp.path());
    storage.write_sample(plain_sample(at));
    storage.write_sample(plain_sample(at + std::chrono::seconds(5)));
  }
  const auto data = tmp / "KALDO8_2026-01-31.csv";
  const auto alarms = tmp / "KALDO8_ALARMY_2026-01-31.csv";
  const std::string rows = read_bytes(data);

  // The alarm file now lies on a full device.
  std::filesystem::remove(alarms);
  std::filesystem::create_symlink("/dev/full", alarms);
  DailyStorage storage(tmp.path());
  try {
    storage.write_sample(plain_sample(at + std::chrono::seconds(10)));
    FAIL() << "no error";
  } catch (const FileError& e) {
    EXPECT_EQ(std::string(e.what()), "No space left on device: " + path_to_utf8(alarms));
  }
  EXPECT_FALSE(storage.current_date.has_value());
  EXPECT_EQ(read_bytes(data), rows);

  // And the data file too.
  std::filesystem::remove(data);
  std::filesystem::create_symlink("/dev/full", data);
  EXPECT_THROW(storage.write_sample(plain_sample(at)), FileError);
  EXPECT_THROW(storage.ensure_date(at), FileError);
  storage.close();
}

// A write that stops part-way (here at the file size limit) must not leave
// half a row for the next row to run on from.
TEST(DailyStorage, RowCutShortIsTakenBackOut) {
  TempDir tmp;
  DailyStorage storage(tmp.path());
  const auto at = make_local(2026, 1, 31, 12, 0, 0);
  const Sample awkward =
      fixture_sample(at, "KAL;DO \"8\"");  // opens a quoted field early in the row
  storage.write_sample(awkward);
  const auto data = *storage.current_data_path;
  const std::string before = read_bytes(data);

  struct rlimit old_limit {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old_limit), 0);
  const auto old_handler = signal(SIGXFSZ, SIG_IGN);
  struct rlimit limit = old_limit;
  limit.rlim_cur = static_cast<rlim_t>(before.size() + 30);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
  std::string message;
  try {
    storage.write_sample(awkward);
  } catch (const FileError& e) {
    message = e.what();
  }
  setrlimit(RLIMIT_FSIZE, &old_limit);
  signal(SIGXFSZ, old_handler);

  EXPECT_EQ(message, "File too large: " + path_to_utf8(data));
  EXPECT_EQ(read_bytes(data), before);
  storage.write_sample(plain_sample(at + std::chrono::seconds(5)));
  const auto samples = load_day_samples(data);
  ASSERT_EQ(samples.size(), 2u);
  EXPECT_EQ(samples[0].model(), awkward.model());
  EXPECT_EQ(samples[1], plain_sample(at + std::chrono::seconds(5)));
}
#endif

// A file left with an unfinished last row (a crash, a power cut) gets a row
// end before the next row, closing an open quote first. Under the program's
// own header the reader then skips the fragment and reads every whole row.
TEST(DailyStorage, UnfinishedLastRowIsClosedBeforeTheNextRow) {
  const auto at = make_local(2026, 2, 2, 9, 0, 0);
  std::string good = "2026-02-02;08:59:55;KALDO8;COM3;20,00;1;1;OK";
  for (int p = 1; p < MAX_PROBES; ++p) good += ";;0;0;BRAK SONDY";
  good += "\n";
  const std::vector<Sample> expected{plain_sample(at - std::chrono::seconds(5), 20.0),
                                     plain_sample(at), plain_sample(at + std::chrono::seconds(5))};
  const char* tails[] = {
      "",
      "2026-02-02;08:59:59;KALDO8;CO",
      "2026-02-02;08:59:59;\"KALDO;8",
      "2026-02-02;08:59:59;\"KALDO8\"\"",
      "2026-02-02;08:5",
      "2026-02-02;08:59:59;KALDO8;COM3\r",
  };
  for (const char* tail : tails) {
    SCOPED_TRACE(tail);
    TempDir tmp;
    const auto data = tmp / "KALDO8_2026-02-02.csv";
    write_bytes(data, BOM + DATA_HEADER + good + tail);
    {
      DailyStorage storage(tmp.path());
      storage.write_sample(plain_sample(at));
      storage.write_sample(plain_sample(at + std::chrono::seconds(5)));
    }
    EXPECT_EQ(load_day_samples(data), expected);
    EXPECT_EQ(read_bytes(data).rfind(BOM + DATA_HEADER + good + tail, 0), 0u);
  }
}

// The program dies while the last row is on its way to the disk; after the
// restart new rows follow and the day reads back as exactly its whole rows.
TEST(DailyStorage, RowCutByACrashIsSkippedAfterARestart) {
  const auto at = make_local(2026, 3, 3, 10, 0, 0);
  // S8 ends the row with "BŁĄD ODCZYTU", so a cut inside a letter leaves
  // every field of the row in place.
  const auto row = [&](int i) {
    std::vector<std::optional<double>> temperatures(MAX_PROBES);
    temperatures[0] = 20.25 + i;
    std::vector<bool> present(MAX_PROBES, false);
    present[0] = present[7] = true;
    std::vector<std::string> statuses(MAX_PROBES, "BRAK SONDY");
    statuses[0] = "OK";
    statuses[7] = "BŁĄD ODCZYTU";
    return sample_of(at + std::chrono::seconds(5 * i), "KALDO8", "COM3", temperatures, present,
                     {true}, statuses);
  };
  const struct {
    const char* name;
    // How much of the last row stays, from its whole text.
    std::function<std::size_t(const std::string&)> kept;
    bool row_stays_whole;
  } cases[] = {
      {"a few bytes", [](const std::string&) { return std::size_t{3}; }, false},
      {"half the row", [](const std::string& r) { return r.size() / 2; }, false},
      {"inside Ł", [](const std::string& r) { return r.rfind("BŁ") + 2; }, false},
      {"inside Ą", [](const std::string& r) { return r.rfind("BŁĄ") + 4; }, false},
      {"after Ł", [](const std::string& r) { return r.rfind("BŁ") + 3; }, false},
      {"before the last letter", [](const std::string& r) { return r.size() - 2; }, false},
      {"all but the row end", [](const std::string& r) { return r.size() - 1; }, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir tmp;
    {
      DailyStorage storage(tmp.path());
      for (int i = 0; i < 3; ++i) storage.write_sample(row(i));
    }
    const auto data = tmp / "KALDO8_2026-03-03.csv";
    const std::string text = read_bytes(data);
    const std::size_t last_row = text.rfind('\n', text.size() - 2) + 1;
    std::filesystem::resize_file(data, last_row + c.kept(text.substr(last_row)));
    {
      DailyStorage storage(tmp.path());  // as after a restart
      for (int i = 3; i < 5; ++i) storage.write_sample(row(i));
    }
    std::vector<Sample> expected{row(0), row(1)};
    if (c.row_stays_whole) expected.push_back(row(2));
    expected.push_back(row(3));
    expected.push_back(row(4));
    EXPECT_EQ(load_day_samples(data), expected);
  }
}

TEST(DailyStorage, RoundTripThroughTheReader) {
  TempDir tmp;
  DailyStorage storage(tmp.path());
  const auto at = make_local(2026, 7, 15, 10, 20, 30, 999999);
  const char* awkward[] = {"KAL;DO8",  "say \"hi\"", "two\nlines", "crlf\r\nhere",
                           "cr\ronly", "1,5",        "\"",         "ends with \"",
                           " spaced ", "",           "ł🙂"};
  std::vector<Sample> written;
  int n = 0;
  for (const char* model : awkward) {
    for (const char* port : {"COM3", "a;\"b\"\n"}) {
      std::vector<std::string> statuses = FIXTURE_STATUS;
      statuses[7] = model;  // a status that is none of the program's own
      Sample s = sample_of(at + std::chrono::seconds(n++), model, port,
                           {23.45, -0.25, std::nullopt, 0.0, -40.0, 125.5, std::nullopt, 99.99},
                           FIXTURE_PRESENT, FIXTURE_VALID, statuses);
      storage.write_sample(s);
      s.timestamp = std::chrono::floor<std::chrono::seconds>(s.timestamp);
      written.push_back(s);
    }
  }
  storage.close();
  EXPECT_EQ(load_day_samples(*storage.current_data_path), written);
}

}  // namespace
}  // namespace kaldo
