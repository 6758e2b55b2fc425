/*
 * Replays alarm-file rows in order to learn which alarm or fault each probe was left with. The
 * directory search picks one day file by the date in its name, then a single pass over its rows
 * lets a later row of a probe replace what an earlier one said.
 */
#include "logger/record_state.h"

#include <optional>
#include <system_error>

#include "storage/daily_storage.h"

namespace kaldo {

namespace {

std::optional<std::size_t> probe_of(std::string_view label) {
  if (label.size() != 2 || label[0] != 'S' || label[1] < '1' || label[1] > '8') return std::nullopt;
  return static_cast<std::size_t>(label[1] - '1');
}

}  // namespace

std::array<ProbeStatus, MAX_PROBES> standing_after(const std::vector<AlarmRow>& rows) {
  std::array<ProbeStatus, MAX_PROBES> standing{};
  for (const AlarmRow& row : rows) {
    const auto kind = row.known_kind();
    const auto probe = probe_of(row.probe);
    if (!kind || !probe) continue;
    const ProbeStatus said = alarm_kind_status(*kind);
    // Kinds that say nothing of a probe carry none; skipping them keeps an earlier alarm standing.
    if (said == ProbeStatus::none) continue;
    standing[*probe] = said == ProbeStatus::ok ? ProbeStatus::none : said;
  }
  return standing;
}

std::array<ProbeStatus, MAX_PROBES> standing_in_last_alarm_file(
    const std::filesystem::path& data_dir, std::string_view prefix, LocalDate today) {
  std::optional<LocalDate> newest;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(data_dir, ec), end; !ec && it != end;
       it.increment(ec)) {
    const auto date = DailyStorage::date_of_day_file(prefix, it->path().filename(),
                                                     DailyStorage::DayFile::alarms);
    // Newest goes by the date in the name, and a file dated after today is passed over.
    if (date && *date <= today && (!newest || *date > *newest)) newest = date;
  }
  if (!newest) return {};
  return standing_after(load_alarm_rows(
      data_dir / DailyStorage::day_file_name(prefix, *newest, DailyStorage::DayFile::alarms)));
}

}  // namespace kaldo
