// The day's data file and alarm file in the data folder.
#pragma once

#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "common/local_time.h"
#include "model/sample.h"
#include "storage/csv_row_writer.h"
#include "storage/file_ops.h"
#include "storage/folder_drive.h"

namespace kaldo {

// Writes one row per logged sample to "<prefix>_<YYYY-MM-DD>.csv" and one row
// per alarm event to "<prefix>_ALARMY_<YYYY-MM-DD>.csv". The pair in use follows
// the date of what is written, not the clock. Rows are only appended, and every
// row is on the disk before the call returns: a row whose write or commit to
// the storage device fails throws and is taken out of the file again, so what
// the file holds is what was saved. Before each row the open file is
// checked to be still the one at its path: after the folder or the file was
// deleted, renamed or replaced, the pair is opened there anew (the folder made
// again, a new file with its mark and header) instead of writing on into a
// file nobody can find -- but only on the file system the folder was on when
// it was first opened: where that was a drive now gone (its mount point
// removed or left empty), nothing is made and each row fails with ENODEV
// ("No such device") until the drive is back. Errors are FileError with the
// system's message. Used from one thread only.
class DailyStorage {
 public:
  // Records the folder and the prefix; creates and opens nothing.
  explicit DailyStorage(std::filesystem::path data_dir, std::string prefix = "KALDO8");
  ~DailyStorage();
  DailyStorage(const DailyStorage&) = delete;
  DailyStorage& operator=(const DailyStorage&) = delete;

  // The owner closes the storage before assigning another folder.
  std::filesystem::path data_dir;
  std::string prefix;
  // Date of the open pair; absent while closed.
  std::optional<LocalDate> current_date;
  // The pair opened last; kept after close.
  std::optional<std::filesystem::path> current_data_path;
  std::optional<std::filesystem::path> current_alarm_path;
  // Set when the open pair was found gone from its paths and opened there
  // anew; the owner clears it once it has said so.
  bool reopened = false;
  // Set when an opening made the alarm file, or opened one other than the
  // last: a file that does not yet say which alarms stand. The owner clears it.
  bool new_alarm_file = false;
  // Called with the folder once it exists and before any file in it opens;
  // what it throws stops the opening (the folder's lock, say).
  std::function<void(const std::filesystem::path&)> before_open;

  // The day's audit trail (storage/audit_file.h) is named here too, but
  // written by no DailyStorage: a change of a setting is not logging.
  enum class DayFile { data, alarms, audit };
  // "<prefix>_<YYYY-MM-DD>.csv", "<prefix>_ALARMY_<YYYY-MM-DD>.csv" or
  // "<prefix>_AUDYT_<YYYY-MM-DD>.csv": the one place that names the day's files.
  static std::filesystem::path day_file_name(std::string_view prefix, LocalDate date,
                                             DayFile which = DayFile::data);
  // The date of a file name that day_file_name gives for this prefix and
  // kind; absent for any other name.
  static std::optional<LocalDate> date_of_day_file(std::string_view prefix,
                                                   const std::filesystem::path& name,
                                                   DayFile which = DayFile::data);
  // True for a name of that form, of either kind and any date, letters in any
  // case (Windows' file names ignore it): what a copy must never replace in
  // a data folder.
  static bool is_day_file_name(std::string_view prefix, const std::filesystem::path& name);
  // That file in this storage's folder.
  std::filesystem::path day_file_path(LocalDate date, DayFile which = DayFile::data) const;

  // Makes the pair of `now`'s date the open one, creating the folder and the
  // files (mark and header) when needed. True when it opened files, false when
  // that pair was open already and its data file still at its path (one stat).
  bool ensure_date(LocalTime now);
  // One data row into the pair of the sample's own date; returns what
  // ensure_date returned for that date.
  bool write_sample(const Sample& sample);
  // One alarm row into the pair of the date of `when`; probe_index 0 to 7,
  // or -1 for an event of no probe (an empty probe column).
  // The alarm file is the one checked to be still at its path.
  void write_alarm_event(LocalTime when, int probe_index, std::string kind,
                         std::optional<double> temperature, std::optional<double> threshold,
                         std::string description);
  // Copies the current data file to `destination` (replacing it) with its
  // times and permission bits.
  void copy_current_data(const std::filesystem::path& destination);
  // Closes the open pair (its rows are on the disk already); never fails.
  void close() noexcept;

 private:
  // ensure_date, checking that `checked` of an open pair is still at its path.
  bool ensure(LocalTime when, DayFile checked);
  bool still_there(DayFile which) const;
  std::pair<std::filesystem::path, std::filesystem::path> paths_for(LocalDate date) const;

  std::FILE* data_fp_ = nullptr;
  std::FILE* alarm_fp_ = nullptr;
  std::optional<CsvRowWriter> data_writer_;
  std::optional<CsvRowWriter> alarm_writer_;
  // What the open files are, to tell them from whatever their paths name later.
  std::optional<file_ops::FileId> data_id_;
  std::optional<file_ops::FileId> alarm_id_;
  // The file system of data_dir, found at its first opening.
  std::optional<FolderDrive> drive_;
};

}  // namespace kaldo
