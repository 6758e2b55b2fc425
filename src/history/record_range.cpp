/*
 * Gathers the days of a time range into one list of summaries, a list of notes and combined
 * figures. A first pass over the calendar sorts days into those without a file, those wholly
 * inside the range and those cut by an end. Whole days go to SummaryBuilder, which works on
 * several threads; cut days are read and summarized here from their rows. A second pass walks the
 * same day list in date order, so entries and notes come out ascending whatever order the threads
 * finished in.
 */
#include "history/record_range.h"

#include <algorithm>
#include <map>
#include <optional>
#include <system_error>

#include "history/summary_builder.h"
#include "storage/daily_storage.h"
#include "storage/day_reader.h"

namespace kaldo {

// An unreadable file gives that single note, since its other findings would mean nothing. A
// readable one can give several. The row_limit note carries the cap itself, not a count of rows
// left out.
void note_findings(std::vector<HistoryNote>& notes, LocalDate day, const DayFileFindings& f) {
  using Kind = HistoryNote::Kind;
  constexpr auto data = HistoryNote::File::data;
  if (!f.readable) {
    notes.push_back({day, data, Kind::unreadable, 0});
    return;
  }
  if (!f.own_header) notes.push_back({day, data, Kind::other_version, 0});
  if (f.unreadable_rows > 0) notes.push_back({day, data, Kind::rows_skipped, f.unreadable_rows});
  if (f.more_rows) notes.push_back({day, data, Kind::row_limit, SUMMARY_MAX_ROWS});
  if (f.other_dates > 0) notes.push_back({day, data, Kind::other_dates, f.other_dates});
}

RecordRange read_record_range(const SummaryCache& cache, const std::filesystem::path& folder,
                              std::string_view prefix, LocalTime from, LocalTime to) {
  using std::chrono::days;
  using std::chrono::local_days;
  RecordRange out;
  out.from = from;
  // A reversed range collapses to an empty one at its start, so no day is visited and the period
  // is zero long.
  out.to = std::max(from, to);
  const double from_s = to_epoch_seconds(out.from);
  const double to_s = to_epoch_seconds(out.to);
  if (out.to > out.from) {
    const auto first = std::chrono::floor<days>(out.from);
    // The end is exclusive: a range ending on 2 March at 00:00 has 1 March as its last day,
    // because one microsecond is taken off first.
    const auto last = std::chrono::floor<days>(out.to - std::chrono::microseconds{1});
    // The days that have a file, and the whole ones among them, whose
    // summaries are found or made on a few threads at once.
    std::vector<std::pair<LocalDate, std::optional<std::filesystem::path>>> files;
    std::vector<SummaryBuilder::Day> whole_days;
    for (auto d = first; d <= last; d += days{1}) {
      const LocalDate day{d};
      auto file = folder / DailyStorage::day_file_name(prefix, day);
      std::error_code ec;
      if (!std::filesystem::exists(file, ec)) {
        files.emplace_back(day, std::nullopt);
        continue;
      }
      // From 1 March 06:00 to 3 March 00:00, 1 March is cut and 2 March is whole. The path is
      // copied here because the next statement moves it away.
      if (LocalTime{d} >= out.from && LocalTime{d + days{1}} <= out.to)
        whole_days.push_back({day, file});
      files.emplace_back(day, std::move(file));
    }
    std::map<LocalDate, DaySummary> summaries;
    if (!whole_days.empty()) {
      SummaryBuilder builder(cache, std::move(whole_days), summary_threads());
      builder.wait();
      for (auto& [day, summary] : builder.take_finished()) summaries[day] = std::move(summary);
    }
    for (const auto& [date, file] : files) {
      const LocalDate day = date;  // a name a lambda may take
      if (!file) {
        out.notes.push_back({day, HistoryNote::File::data, HistoryNote::Kind::no_file, 0});
        continue;
      }
      DaySummary summary;
      if (const auto found = summaries.find(day); found != summaries.end()) {
        summary = std::move(found->second);
      } else {
        DayFileReport report;
        std::vector<Sample> rows = load_day_samples(*file, SUMMARY_MAX_ROWS, &report);
        // The day's own rows keep their file order; rows of another date gather behind them, to be
        // counted and then dropped.
        const auto other = std::stable_partition(rows.begin(), rows.end(), [&](const Sample& s) {
          return local_date(s.timestamp) == day;
        });
        const int other_dates = static_cast<int>(rows.end() - other);
        rows.erase(other, rows.end());
        summary = summarize_part(day, rows, from_s, to_s);
        summary.findings = {report.readable, report.own_header, report.unreadable_rows, other_dates,
                            report.more_rows};
      }
      note_findings(out.notes, day, summary.findings);
      out.days.push_back(std::move(summary));
    }
  }
  out.figures = combine_days(out.days);
  // Set after combining, as the assignment above replaces the whole figures object. The period is
  // the one asked for, even where days have no file.
  out.figures.period_start = from_s;
  out.figures.period_end = to_s;
  return out;
}

}  // namespace kaldo
