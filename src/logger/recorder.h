// The record: the day's data and alarm files and the logging switch with its
// clock, the day's row count, the countdown to the next save and the polls
// that could not be written. It writes what it is given and knows nothing of
// instruments, thresholds or listeners.
#pragma once

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include "common/local_time.h"
#include "model/sample.h"
#include "storage/daily_storage.h"
#include "storage/folder_lock.h"

namespace kaldo {

// The data folder is held by another writer: nothing is written there.
class FolderHeld : public std::runtime_error {
 public:
  FolderHeld(LockResult result, std::filesystem::path lock_file);
  const LockResult& result() const { return result_; }
  const std::filesystem::path& lock_file() const { return lock_file_; }

 private:
  LockResult result_;
  std::filesystem::path lock_file_;
};

class Recorder {
 public:
  // Logging from monotonic `now`.
  Recorder(std::filesystem::path data_dir, std::string prefix, double now);

  const std::string& prefix() const { return storage_.prefix; }
  const std::filesystem::path& data_dir() const { return storage_.data_dir; }
  // Closes the open files; the next write opens the day's files there.
  void set_data_dir(std::filesystem::path folder);

  // --- the switch and its clock ---------------------------------------------------
  bool logging() const { return logging_; }
  // Both return false when the switch already stood so.
  bool start(double now);
  bool stop(double now);  // closes the files
  // The logging clock as shown: running since start, held since stop.
  double elapsed(double now) const;
  // Whole seconds to the next save at `interval`, 0 before the first one.
  long long seconds_to_next_save(double now, int interval_seconds) const;
  // The next save is counted from the next row written.
  void restart_countdown() { last_saved_.reset(); }

  // --- the day's files ------------------------------------------------------------------
  // The day's files open for `now` (a new day closes the old ones); true when
  // that rolled over to another date. Throws FileError.
  bool ensure_date(LocalTime now);
  // One data row; true when its day's files were (re)opened for it. Counts
  // the row and restarts the countdown at `now`. Throws FileError.
  bool write_sample(const Sample& sample, double now);
  // One alarm-file row (probe -1: of no probe); throws FileError.
  void write_alarm(LocalTime when, int probe, std::string_view kind,
                   std::optional<double> temperature, std::optional<double> threshold,
                   std::string_view description);
  // The open files, synced and closed.
  void close();
  // The files closed and the data folder given up to other writers.
  void release();
  // A dead writer's lock that the last opening took over, once.
  std::optional<LockHolder> take_taken_over();
  // True once after the open files were found gone from their paths and
  // opened anew there.
  bool take_reopened();
  // True once after an opening gave an alarm file that does not yet say
  // which alarms stand (made anew, another day's or folder's).
  bool take_new_alarm_file() { return std::exchange(storage_.new_alarm_file, false); }

  const std::optional<std::filesystem::path>& data_path() const {
    return storage_.current_data_path;
  }
  const std::optional<std::filesystem::path>& alarm_path() const {
    return storage_.current_alarm_path;
  }
  const std::optional<LocalDate>& date() const { return storage_.current_date; }
  // Today's data file in the data folder, open or not.
  std::filesystem::path today_path(LocalTime now) const;
  // A synced copy of the open data file; throws FileError.
  void copy_open_data(const std::filesystem::path& destination);

  // --- counts ------------------------------------------------------------------------------
  int rows() const { return rows_; }
  void set_rows(int rows) { rows_ = rows; }
  // A write that failed: how many in a row now. `row_lost`: the poll's data
  // row is not in the file (not when only an alarm row failed, which is
  // written again with the next saved sample).
  int save_failed(bool row_lost) {
    if (row_lost) ++rows_lost_;
    return ++failures_;
  }
  // A row written after failures: how many data rows are missing, then
  // none; nothing when no write had failed.
  std::optional<int> save_succeeded() {
    if (failures_ == 0) return std::nullopt;
    failures_ = 0;
    return std::exchange(rows_lost_, 0);
  }

 private:
  // Before the day's files open: the folder is ours, or FolderHeld.
  void hold_folder(const std::filesystem::path& folder);

  DailyStorage storage_;
  std::optional<FolderLock> lock_;
  std::optional<LockHolder> taken_over_;
  bool logging_ = true;
  std::optional<double> started_at_;
  double elapsed_when_stopped_ = 0.0;
  std::optional<double> last_saved_;
  int rows_ = 0;
  int failures_ = 0;
  int rows_lost_ = 0;
};

}  // namespace kaldo
