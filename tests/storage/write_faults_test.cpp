// A row counts only once it is on the disk: writes, commits and cuts that the
// system refuses, injected through the storage's own file operations.
#include <gtest/gtest.h>

#include <cerrno>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "common/file_error.h"
#include "samples.h"
#include "storage/daily_storage.h"
#include "storage/day_reader.h"
#include "storage/file_faults.h"
#include "storage_test_util.h"
#include "test_env.h"

#ifdef __linux__
#include <unistd.h>
#endif

namespace kaldo {
namespace {

using file_ops::Fault;
using file_ops::Operation;
using test::ALARM_HEADER;
using test::BOM;
using test::DATA_HEADER;
using testing::read_bytes;
using testing::TempDir;

// Faults for the operations to come, in order, per kind of operation.
class InjectedFaults {
 public:
  InjectedFaults() {
    file_ops::fault_hook = [this](Operation what, std::size_t) -> std::optional<Fault> {
      auto& queue = planned_[what];
      if (queue.empty()) return std::nullopt;
      const Fault fault = queue.front();
      queue.pop_front();
      if (fault.error == 0) return std::nullopt;
      return fault;
    };
  }
  ~InjectedFaults() { file_ops::fault_hook = nullptr; }
  InjectedFaults(const InjectedFaults&) = delete;
  InjectedFaults& operator=(const InjectedFaults&) = delete;

  // The next operation of that kind fails with `error` (0: it goes through),
  // a write after `written` bytes.
  void next(Operation what, int error, std::size_t written = 0) {
    planned_[what].push_back({error, written});
  }
  // All planned faults were met.
  bool all_used() const {
    for (const auto& [what, queue] : planned_)
      if (!queue.empty()) return false;
    return true;
  }

 private:
  std::map<Operation, std::deque<Fault>> planned_;
};

// S1 reads 20 + i; the others are missing.
Sample row(LocalTime at, int i) {
  std::vector<std::optional<double>> temperatures(MAX_PROBES);
  temperatures[0] = 20.0 + i;
  std::vector<bool> present(MAX_PROBES, false);
  present[0] = true;
  std::vector<std::string> statuses(MAX_PROBES, "BRAK SONDY");
  statuses[0] = "OK";
  return testing::sample_of(at + std::chrono::seconds(5 * i), "KAL;DO \"8\"", "COM3", temperatures,
                            present, present, statuses);
}

const LocalTime AT = make_local(2026, 4, 14, 10, 0, 0);

// A data row that fails, however it fails: the call throws with the
// system's message, the file is as it was, and the rows after it are read
// back with the rows before it.
TEST(WriteFaults, AFailedDataRowThrowsAndLeavesNoTrace) {
  const struct {
    const char* name;
    std::vector<std::pair<Operation, Fault>> faults;
    std::string message;   // before ": <path>"
    bool row_stays_whole;  // the row could not be taken out again
  } cases[] = {
      {"commit refused", {{Operation::commit, {EIO, 0}}}, "Input/output error", false},
      {"nothing written", {{Operation::write, {ENOSPC, 0}}}, "No space left on device", false},
      {"half a row written", {{Operation::write, {ENOSPC, 40}}}, "No space left on device", false},
      // The model, "KAL;DO ""8""" in the file, takes bytes 20 to 33 of a row.
      {"cut inside a quoted field", {{Operation::write, {EIO, 25}}}, "Input/output error", false},
      {"cut inside a quoted field and not cut off",
       {{Operation::write, {EIO, 25}}, {Operation::truncate, {EIO, 0}}},
       "Input/output error",
       false},
      {"a whole row refused by the disk and left in the file",
       {{Operation::commit, {EROFS, 0}}, {Operation::truncate, {EROFS, 0}}},
       "Read-only file system",
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir tmp;
    DailyStorage storage(tmp.path());
    storage.write_sample(row(AT, 0));
    const auto data = *storage.current_data_path;
    const std::string before = read_bytes(data);
    {
      InjectedFaults faults;
      for (const auto& [what, fault] : c.faults) faults.next(what, fault.error, fault.written);
      try {
        storage.write_sample(row(AT, 1));
        ADD_FAILURE() << "no error";
      } catch (const FileError& e) {
        EXPECT_EQ(std::string(e.what()), c.message + ": " + path_to_utf8(data));
      }
      EXPECT_TRUE(faults.all_used());
    }
    const std::string after = read_bytes(data);
    if (c.faults.size() == 1) {
      EXPECT_EQ(after, before);
    } else {
      EXPECT_EQ(after.rfind(before, 0), 0u);  // only a row's worth more
    }

    // The pair stays open and the next row is a row of its own.
    EXPECT_FALSE(storage.write_sample(row(AT, 2)));
    std::vector<Sample> expected{row(AT, 0)};
    if (c.row_stays_whole) expected.push_back(row(AT, 1));
    expected.push_back(row(AT, 2));
    for (Sample& s : expected) s.timestamp = std::chrono::floor<std::chrono::seconds>(s.timestamp);
    EXPECT_EQ(load_day_samples(data), expected);
  }
}

TEST(WriteFaults, AFailedAlarmRowThrowsAndLeavesTheAlarmFileAsItWas) {
  TempDir tmp;
  DailyStorage storage(tmp.path());
  storage.write_sample(row(AT, 0));
  const auto alarms = *storage.current_alarm_path;
  for (const Operation what : {Operation::write, Operation::commit}) {
    SCOPED_TRACE(static_cast<int>(what));
    InjectedFaults faults;
    faults.next(what, EIO, 10);
    EXPECT_THROW(storage.write_alarm_event(AT, 2, "ALARM_GORNY", 31.0, 30.0, "x"), FileError);
    EXPECT_TRUE(faults.all_used());
    EXPECT_EQ(read_bytes(alarms), BOM + ALARM_HEADER);
  }
  storage.write_alarm_event(AT, 2, "ALARM_GORNY", 31.0, 30.0, "x");
  EXPECT_EQ(read_bytes(alarms),
            BOM + ALARM_HEADER + "2026-04-14;10:00:00;S3;ALARM_GORNY;31,00;30,00;x\n");
}

// A new day whose header cannot be put on the disk: nothing is open, and the
// next try writes the mark and the header once, into the file left empty.
TEST(WriteFaults, AHeaderThatIsNotCommittedIsWrittenAgainNextTime) {
  for (const int failing : {0, 1}) {  // the data file's header, then the alarm file's
    SCOPED_TRACE(failing);
    TempDir tmp;
    DailyStorage storage(tmp.path());
    {
      InjectedFaults faults;
      if (failing == 1) faults.next(Operation::commit, 0);  // the data header goes through
      faults.next(Operation::commit, EIO);
      EXPECT_THROW(storage.write_sample(row(AT, 0)), FileError);
      EXPECT_TRUE(faults.all_used());
    }
    EXPECT_FALSE(storage.current_date.has_value());
    const auto data = tmp / "KALDO8_2026-04-14.csv";
    const auto alarms = tmp / "KALDO8_ALARMY_2026-04-14.csv";
    EXPECT_EQ(read_bytes(data), failing == 0 ? "" : BOM + DATA_HEADER);
    EXPECT_EQ(read_bytes(alarms), "");

    EXPECT_TRUE(storage.write_sample(row(AT, 1)));
    EXPECT_EQ(read_bytes(alarms), BOM + ALARM_HEADER);
    const std::string text = read_bytes(data);
    EXPECT_EQ(text.rfind(BOM + DATA_HEADER, 0), 0u);
    EXPECT_EQ(text.find("Data;", BOM.size() + 1), std::string::npos);
    EXPECT_EQ(load_day_samples(data).size(), 1u);
  }
}

#ifdef __linux__
// A file that offers no commit at all (/dev/null here, as a device or a pipe
// would) is written as before: there is nothing the disk could lose.
TEST(WriteFaults, AFileWithoutACommitIsNoError) {
  TempDir tmp;
  std::filesystem::create_symlink("/dev/null", tmp / "KALDO8_2026-04-14.csv");
  DailyStorage storage(tmp.path());
  EXPECT_NO_THROW(storage.write_sample(row(AT, 0)));
  EXPECT_NO_THROW(storage.write_sample(row(AT, 1)));
}
#endif

}  // namespace
}  // namespace kaldo
