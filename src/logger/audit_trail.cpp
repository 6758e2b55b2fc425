#include "logger/audit_trail.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <map>
#include <system_error>

#include "storage/audit_file.h"
#include "storage/daily_storage.h"

namespace kaldo {

AuditTrail::AuditTrail(std::string prefix, std::string account)
    : prefix_(std::move(prefix)), account_(std::move(account)) {}

std::optional<std::string> AuditTrail::record(const AppSettings& before, const AppSettings& after,
                                              LocalTime now,
                                              const std::vector<std::filesystem::path>& required,
                                              const std::vector<std::filesystem::path>& optional) {
  const std::vector<SettingChange> changes = setting_changes(before, after);
  if (changes.empty()) return std::nullopt;
  std::vector<AuditRow> rows;
  for (const SettingChange& c : changes)
    rows.push_back({now, account_, c.setting, c.old_value, c.new_value});
  try {
    for (const auto& folder : required) append_audit_rows(folder, prefix_, rows);
  } catch (const std::exception& e) {
    return std::string(e.what());
  }
  for (const auto& folder : optional) {
    try {
      append_audit_rows(folder, prefix_, rows);
    } catch (const std::exception&) {
      // The folder being left may be gone: that is often why it is left.
    }
  }
  return std::nullopt;
}

std::optional<LocalTime> AuditTrail::answer_unmade(const std::filesystem::path& folder,
                                                   const AppSettings& in_force,
                                                   std::optional<LocalTime> settings_written,
                                                   LocalTime now) {
  // The newest audit file of the folder: the one a change just before an
  // unclean end went into (a start after midnight finds yesterday's).
  std::optional<LocalDate> newest;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end;
       it.increment(ec)) {
    const auto date = DailyStorage::date_of_day_file(prefix_, it->path().filename(),
                                                     DailyStorage::DayFile::audit);
    if (date && (!newest || *date > *newest)) newest = date;
  }
  if (!newest) return std::nullopt;
  const AuditReading reading = load_audit_rows(
      folder / DailyStorage::day_file_name(prefix_, *newest, DailyStorage::DayFile::audit));

  // The last value the trail gives each setting after the settings file was written.
  const LocalTime from =
      settings_written ? LocalTime(std::chrono::floor<std::chrono::seconds>(*settings_written))
                       : LocalTime::min();
  std::map<std::string, const AuditRow*> last;
  for (const AuditRow& row : reading.rows) {
    if (row.time >= from) last[row.setting] = &row;
  }
  if (last.empty()) return std::nullopt;
  std::vector<AuditRow> answers;
  std::optional<LocalTime> earliest;
  for (const auto& [setting, value] : audit_values(in_force)) {
    const auto it = last.find(setting);
    if (it == last.end() || it->second->new_value == value) continue;
    answers.push_back({now, account_, setting, it->second->new_value, value});
    if (!earliest || it->second->time < *earliest) earliest = it->second->time;
  }
  if (answers.empty()) return std::nullopt;
  try {
    append_audit_rows(folder, prefix_, answers);
  } catch (const std::exception&) {
    return std::nullopt;
  }
  return earliest;
}

}  // namespace kaldo
