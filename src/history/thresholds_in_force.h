// What the audit trail tells of a period: the changes of settings made in
// it, and the probes' settings in force at each moment (thresholds, names,
// in use), so that a past day is drawn with its own thresholds and not with
// today's.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "history/history_range.h"
#include "model/alarm_setting.h"
#include "settings/settings.h"
#include "storage/audit_file.h"

namespace kaldo {

// The probes' settings from `from` on, until the next step.
struct SettingsStep {
  LocalTime from{};
  std::vector<AlarmSetting> alarms;
  bool operator==(const SettingsStep&) const = default;
};

struct SettingsHistory {
  // From the range's start, in time order; the first step is what held at
  // the start. Always at least one.
  std::vector<SettingsStep> steps;
  // The rows of the trail within the range, in file order.
  std::vector<AuditRow> changes;
  // Audit files of the range's days that had rows that could not be read.
  struct Damaged {
    LocalDate day{};
    int rows = 0;
    std::string file;  // its name
    bool operator==(const Damaged&) const = default;
  };
  std::vector<Damaged> damaged;
};

// Reads the audit files of `folder` from the range's first day to the
// newest one there and walks them back from `now_in_force` (the settings
// of the running program): each change after a moment is undone to find
// what held at that moment. Before the trail's first row, and where there
// is no trail (an older folder), that is the settings of today. Rows whose
// setting or value cannot be read are passed over. Never fails.
SettingsHistory thresholds_in_force(const std::filesystem::path& folder, std::string_view prefix,
                                    DayRange range, const AppSettings& now_in_force);

}  // namespace kaldo
