// The user's choices as the audit trail names and writes them: one text per
// setting ("interval_seconds", "S3_high", ...), numbers with a decimal comma
// as the day files have them, flags "1" and "0". A change of settings is the
// list of the settings whose text differs, old and new.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "settings/settings.h"

namespace kaldo {

struct SettingChange {
  std::string setting;
  std::string old_value;
  std::string new_value;
  bool operator==(const SettingChange&) const = default;
};

// Every choice of `s` with its text, in a fixed order: data_dir,
// interval_seconds, language, alarm_sound, then per probe n (1 to 8)
// Sn_name, Sn_in_use, Sn_low_enabled, Sn_low, Sn_high_enabled, Sn_high,
// Sn_delay_min, Sn_hysteresis.
std::vector<std::pair<std::string, std::string>> audit_values(const AppSettings& s);

// What differs from `before` to `after`, in audit_values' order.
std::vector<SettingChange> setting_changes(const AppSettings& before, const AppSettings& after);

// `s` with one audited setting set to its text, as a change in the trail
// left it; false (and `s` unchanged) for a setting or a text that is not one
// audit_values writes (another version's, or a damaged row).
bool apply_audit_value(AppSettings& s, std::string_view setting, std::string_view value);

}  // namespace kaldo
