// What a report of a period shows, as plain data: its heading, the rows for
// its chart, the figures per probe, the alarm rows, the setting changes and
// the notes about what could not be read. The PDF is drawn from it.
#pragma once

#include <array>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "common/local_time.h"
#include "history/history_range.h"
#include "history/period_figures.h"
#include "model/alarm_setting.h"

namespace kaldo {

// One change of a setting, as an audit trail records it.
struct SettingChange {
  LocalTime time{};
  std::string who;
  std::string setting;
  std::string before;
  std::string after;
  friend bool operator==(const SettingChange&, const SettingChange&) = default;
};

struct ReportHeading {
  std::string site;
  std::string room;
  std::string computer;
  // Empty: taken from the period's rows (each different text once).
  std::string instrument;
  std::string port;
  std::string firmware;  // known only while the instrument is connected
  std::string program;   // the program's name and version

  LocalTime created{};
};

struct ReportData {
  ReportHeading heading;
  LocalDate first{};  // the days reported, both included
  LocalDate last{};
  PeriodFigures figures;  // its start and end are the period's
  std::vector<Sample> samples;
  std::vector<AlarmSetting> thresholds;
  std::vector<AlarmRow> alarms;
  std::vector<SettingChange> changes;
  std::vector<HistoryNote> notes;
  double chart_gap_seconds = 0;
  std::array<std::string, MAX_PROBES> probe_names;
};

// The name a report gives probe `index` (0 to 7).
std::string report_probe_name(int index);

// The days `first` to `last` (any number of them) read as the history page
// reads them. Never fails: what cannot be read becomes a note.
HistoryData load_days(const std::filesystem::path& folder, std::string_view prefix, LocalDate first,
                      LocalDate last);

// The report of `data`'s days; the period ends at midnight after the last
// day, or at `period_end` when that comes first (today's report counts up
// to now).
ReportData make_report_data(HistoryData data, LocalTime period_end,
                            std::vector<AlarmSetting> thresholds, ReportHeading heading,
                            std::vector<SettingChange> changes = {});

}  // namespace kaldo
