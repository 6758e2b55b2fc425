#include "history/history_range.h"

#include <algorithm>
#include <iterator>
#include <system_error>

#include "storage/daily_storage.h"
#include "storage/day_reader.h"

namespace kaldo {

namespace {

// "YYYY-MM-DD;HH:MM:SS;;" and ";;0;0;" per probe: no row of this program's is shorter.
constexpr std::uintmax_t SHORTEST_ROW_BYTES = 20 + 6 * MAX_PROBES;

using std::chrono::local_days;

// Notes for what a file's report shows; `other_dates` rows come from the caller.
void note_report(std::vector<HistoryNote>& notes, LocalDate day, HistoryNote::File file,
                 const DayFileReport& report, int max_rows) {
  using Kind = HistoryNote::Kind;
  if (!report.readable) {
    notes.push_back({day, file, Kind::unreadable, 0});
    return;
  }
  if (!report.own_header) notes.push_back({day, file, Kind::other_version, 0});
  if (report.unreadable_rows > 0)
    notes.push_back({day, file, Kind::rows_skipped, report.unreadable_rows});
  if (report.more_rows) notes.push_back({day, file, Kind::row_limit, max_rows});
}

bool file_exists(const std::filesystem::path& path) {
  std::error_code ec;
  return std::filesystem::exists(path, ec);
}

}  // namespace

DayRange DayRange::from(LocalDate first, int count) {
  count = std::clamp(count, 1, MAX_HISTORY_DAYS);
  return {first, LocalDate{local_days{first} + std::chrono::days{count - 1}}};
}

int DayRange::days() const {
  return static_cast<int>((local_days{last} - local_days{first}).count()) + 1;
}

bool DayRange::valid() const {
  return first.ok() && last.ok() && first <= last && days() <= MAX_HISTORY_DAYS;
}

LocalTime DayRange::start() const { return LocalTime{local_days{first}}; }

LocalTime DayRange::end() const { return LocalTime{local_days{last} + std::chrono::days{1}}; }

std::vector<LocalDate> DayRange::dates() const {
  std::vector<LocalDate> out;
  if (!valid()) return out;
  for (auto d = local_days{first}; d <= local_days{last}; d += std::chrono::days{1})
    out.emplace_back(d);
  return out;
}

std::string_view HistoryNote::catalogue_key() const {
  const bool data = file == File::data;
  switch (kind) {
    case Kind::no_file:
      return data ? "history_note_no_data_file" : "history_note_no_alarm_file";
    case Kind::unreadable:
      return data ? "history_note_data_unreadable" : "history_note_alarms_unreadable";
    case Kind::other_version:
      return data ? "history_note_data_other_version" : "history_note_alarms_other_version";
    case Kind::rows_skipped:
      return data ? "history_note_data_rows_skipped" : "history_note_alarm_rows_skipped";
    case Kind::row_limit:
      return data ? "history_note_data_row_limit" : "history_note_alarm_row_limit";
    case Kind::other_dates:
      return data ? "history_note_data_other_dates" : "history_note_alarm_other_dates";
  }
  return {};
}

std::size_t rows_room(const std::filesystem::path& folder, std::string_view prefix, LocalDate first,
                      LocalDate last, int max_rows) {
  if (!first.ok() || !last.ok() || last < first) return 0;
  std::uintmax_t bytes = 0;
  std::uintmax_t days = 0;
  for (local_days day{first}; day <= local_days{last}; day += std::chrono::days{1}, ++days) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(
        folder / DailyStorage::day_file_name(prefix, LocalDate{day}), ec);
    if (!ec) bytes += size;
  }
  return static_cast<std::size_t>(
      std::min<std::uintmax_t>(bytes / SHORTEST_ROW_BYTES + days,
                               static_cast<std::uintmax_t>(std::max(max_rows, 0)) * days));
}

HistoryData load_history(const std::filesystem::path& folder, std::string_view prefix,
                         DayRange range, int max_rows) {
  using File = HistoryNote::File;
  using Kind = HistoryNote::Kind;
  HistoryData out;
  out.range = range;
  // Room for every day's rows up front: room never touched costs no memory,
  // and each day's list is moved in as soon as it is read, so its memory
  // serves the next day.
  if (range.valid())
    out.samples.reserve(rows_room(folder, prefix, range.first, range.last, max_rows));
  for (const LocalDate day : range.dates()) {
    const auto data_path = folder / DailyStorage::day_file_name(prefix, day);
    const auto alarm_path =
        folder / DailyStorage::day_file_name(prefix, day, DailyStorage::DayFile::alarms);
    const bool has_data = file_exists(data_path);
    if (has_data) {
      DayFileReport report;
      std::vector<Sample> samples = load_day_samples(data_path, max_rows, &report);
      note_report(out.notes, day, File::data, report, max_rows);
      // A row of another date (a renamed copy, another program's file) would
      // fold the range's time axis back on itself.
      const auto other =
          std::stable_partition(samples.begin(), samples.end(),
                                [&](const Sample& s) { return local_date(s.timestamp) == day; });
      if (other != samples.end())
        out.notes.push_back(
            {day, File::data, Kind::other_dates, static_cast<int>(samples.end() - other)});
      samples.erase(other, samples.end());
      if (!samples.empty()) {
        ++out.days_with_data;
        if (out.samples.empty() && out.samples.capacity() < samples.size()) {
          out.samples = std::move(samples);
        } else {
          out.samples.insert(out.samples.end(), std::make_move_iterator(samples.begin()),
                             std::make_move_iterator(samples.end()));
        }
      }
    } else {
      out.notes.push_back({day, File::data, Kind::no_file, 0});
    }

    if (file_exists(alarm_path)) {
      DayFileReport report;
      std::vector<AlarmRow> rows = load_alarm_rows(alarm_path, max_rows, &report);
      note_report(out.notes, day, File::alarms, report, max_rows);
      const auto other = std::stable_partition(
          rows.begin(), rows.end(), [&](const AlarmRow& r) { return local_date(r.time) == day; });
      if (other != rows.end())
        out.notes.push_back(
            {day, File::alarms, Kind::other_dates, static_cast<int>(rows.end() - other)});
      out.alarms.insert(out.alarms.end(), std::make_move_iterator(rows.begin()),
                        std::make_move_iterator(other));
    } else if (has_data) {
      // Without any data there is nothing for an alarm file to go with.
      out.notes.push_back({day, File::alarms, Kind::no_file, 0});
    }
  }
  return out;
}

}  // namespace kaldo
