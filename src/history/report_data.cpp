/*
 * Collects what a report shows and hands it over as one plain structure. load_days and
 * load_changes read the rows, alarms, notes and audit rows of a span of days, appending day by day
 * or part by part in ascending date order. make_report_data then takes these by value, computes
 * the figures, fills empty heading fields from the rows and moves the lists into the result. Its
 * order of steps matters, because the rows and thresholds are read before they are moved.
 */
#include "history/report_data.h"

#include <algorithm>
#include <iterator>

#include "model/outage.h"
#include "storage/daily_storage.h"
#include "storage/day_columns.h"

namespace kaldo {

namespace {

// Each different non-empty text once, in the order met, joined by ", ".
template <class Get>
std::string distinct_texts(const std::vector<Sample>& samples, Get get) {
  std::vector<std::string_view> seen;
  for (const Sample& s : samples) {
    const std::string_view text = get(s);
    // Linear search over the texts kept so far, which stays cheap while the rows carry few
    // different ones.
    if (!text.empty() && std::find(seen.begin(), seen.end(), text) == seen.end())
      seen.push_back(text);
  }
  std::string out;
  // Kept texts are never empty, so an empty result marks the first one: A and B give "A, B",
  // without a leading separator.
  for (const std::string_view text : seen) out += (out.empty() ? "" : ", ") + std::string(text);
  return out;
}

}  // namespace

HistoryData load_days(const std::filesystem::path& folder, std::string_view prefix, LocalDate first,
                      LocalDate last) {
  using std::chrono::days;
  using std::chrono::local_days;
  HistoryData out;
  // Set before the check below, so that even an empty result names the days asked for.
  out.range = {first, last};
  if (!first.ok() || !last.ok() || last < first) return out;
  // The history page reads at most MAX_HISTORY_DAYS at a time.
  if ((local_days{last} - local_days{first}).count() < MAX_HISTORY_DAYS)
    return load_history(folder, prefix, DayRange{first, last});
  // Room for all the days at once, so that each part's rows are moved once.
  out.samples.reserve(rows_room(folder, prefix, first, last));
  for (local_days from{first}; from <= local_days{last}; from += days{MAX_HISTORY_DAYS}) {
    // Both end days count, hence the added one. If the limit were 31, a span of 70 days would be
    // read as 31, 31 and 8.
    const int count = static_cast<int>(
        std::min<long long>(MAX_HISTORY_DAYS, (local_days{last} - from).count() + 1));
    HistoryData part = load_history(folder, prefix, DayRange::from(LocalDate{from}, count));
    out.samples.insert(out.samples.end(), std::make_move_iterator(part.samples.begin()),
                       std::make_move_iterator(part.samples.end()));
    out.alarms.insert(out.alarms.end(), std::make_move_iterator(part.alarms.begin()),
                      std::make_move_iterator(part.alarms.end()));
    out.notes.insert(out.notes.end(), part.notes.begin(), part.notes.end());
    out.days_with_data += part.days_with_data;
  }
  return out;
}

std::vector<AuditRow> load_changes(const std::filesystem::path& folder, std::string_view prefix,
                                   LocalDate first, LocalDate last) {
  using std::chrono::days;
  using std::chrono::local_days;
  std::vector<AuditRow> out;
  // Invalid or reversed dates give an empty list before any calendar arithmetic is done with them.
  if (!first.ok() || !last.ok() || last < first) return out;
  for (local_days day{first}; day <= local_days{last}; day += days{1}) {
    AuditReading reading = load_audit_rows(
        folder / DailyStorage::day_file_name(prefix, LocalDate{day}, DailyStorage::DayFile::audit));
    out.insert(out.end(), std::make_move_iterator(reading.rows.begin()),
               std::make_move_iterator(reading.rows.end()));
  }
  return out;
}

ReportData make_report_data(HistoryData data, LocalTime period_end,
                            std::vector<AlarmSetting> thresholds, ReportHeading heading,
                            std::vector<AuditRow> changes) {
  ReportData out;
  out.first = data.range.first;
  out.last = data.range.last;
  const LocalTime start{std::chrono::local_days{out.first}};
  // A finished period ends at the midnight after its last day; an earlier period_end cuts it
  // short, so hours still to come are not counted as part of it.
  const LocalTime end =
      std::min(LocalTime{std::chrono::local_days{out.last} + std::chrono::days{1}}, period_end);
  out.figures = compute_period_figures(data.samples, start, end, thresholds);
  if (heading.instrument.empty())
    heading.instrument = distinct_texts(data.samples, [](const Sample& s) { return s.model(); });
  if (heading.port.empty())
    heading.port = distinct_texts(data.samples, [](const Sample& s) { return s.port(); });
  out.heading = std::move(heading);
  // Taking the last interval as the longest relies on the list being in ascending order. A longest
  // step of 60 s gives a chart gap of 180 s; with no interval the 15 s minimum applies.
  const double longest_step = out.figures.intervals.empty() ? 0 : out.figures.intervals.back();
  out.chart_gap_seconds = outage_gap_seconds(longest_step);
  out.samples = std::move(data.samples);
  out.thresholds = std::move(thresholds);
  out.alarms = std::move(data.alarms);
  out.changes = std::move(changes);
  out.notes = std::move(data.notes);
  // Labels are looked up in the result's list, as the parameter has been moved from by now.
  for (int p = 0; p < MAX_PROBES; ++p)
    out.probe_names[static_cast<std::size_t>(p)] = probe_label(out.thresholds, p);
  return out;
}

}  // namespace kaldo
