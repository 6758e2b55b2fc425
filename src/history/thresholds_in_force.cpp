#include "history/thresholds_in_force.h"

#include <algorithm>
#include <system_error>

#include "common/file_error.h"
#include "settings/settings_audit.h"
#include "storage/daily_storage.h"

namespace kaldo {

SettingsHistory thresholds_in_force(const std::filesystem::path& folder, std::string_view prefix,
                                    DayRange range, const AppSettings& now_in_force) {
  SettingsHistory out;
  // Every trail from the range's first day on, oldest first: the changes
  // after the range are undone too, back to it.
  std::vector<LocalDate> days;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end;
       it.increment(ec)) {
    const auto date =
        DailyStorage::date_of_day_file(prefix, it->path().filename(), DailyStorage::DayFile::audit);
    if (date && *date >= range.first) days.push_back(*date);
  }
  std::sort(days.begin(), days.end());
  std::vector<AuditRow> rows;
  for (const LocalDate day : days) {
    const std::filesystem::path name =
        DailyStorage::day_file_name(prefix, day, DailyStorage::DayFile::audit);
    AuditReading r = load_audit_rows(folder / name);
    if (r.unreadable_rows > 0 && day <= range.last)
      out.damaged.push_back({day, r.unreadable_rows, path_to_utf8(name)});
    rows.insert(rows.end(), std::make_move_iterator(r.rows.begin()),
                std::make_move_iterator(r.rows.end()));
  }
  // Rows of one file are in the order written; a clock set back may put a
  // day's rows out of time order, so the order of writing is kept.
  const LocalTime start = range.start();
  const LocalTime end = range.end();

  AppSettings state = now_in_force;
  state.alarms.resize(MAX_PROBES);
  for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
    if (it->time < start) break;
    apply_audit_value(state, it->setting, it->old_value);
  }
  out.steps.push_back({start, state.alarms});
  for (const AuditRow& row : rows) {
    if (row.time < start || row.time >= end) continue;
    out.changes.push_back(row);
    if (!apply_audit_value(state, row.setting, row.new_value)) continue;
    if (state.alarms == out.steps.back().alarms) continue;
    // The rows of one change share their time: one step.
    if (out.steps.back().from == row.time && out.steps.size() > 1)
      out.steps.back().alarms = state.alarms;
    else
      out.steps.push_back({row.time, state.alarms});
  }
  return out;
}

}  // namespace kaldo
