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
#include "storage/audit_file.h"

namespace kaldo {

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
  std::vector<AuditRow> changes;
  std::vector<HistoryNote> notes;
  double chart_gap_seconds = 0;
  std::array<std::string, MAX_PROBES> probe_names;
};

// The days `first` to `last` (any number of them) read as the history page
// reads them. Never fails: what cannot be read becomes a note.
HistoryData load_days(const std::filesystem::path& folder, std::string_view prefix, LocalDate first,
                      LocalDate last);

// The audit trail's rows of the days `first` to `last`, in time order; days
// without a readable trail give none.
std::vector<AuditRow> load_changes(const std::filesystem::path& folder, std::string_view prefix,
                                   LocalDate first, LocalDate last);

// The report of `data`'s days; the period ends at midnight after the last
// day, or at `period_end` when that comes first (today's report counts up
// to now).
ReportData make_report_data(HistoryData data, LocalTime period_end,
                            std::vector<AlarmSetting> thresholds, ReportHeading heading,
                            std::vector<AuditRow> changes = {});

}  // namespace kaldo
