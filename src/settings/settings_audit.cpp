/*
 * Turns settings into named texts for the audit trail, compares two sets of them, and puts a
 * single text back into the settings. audit_values is the one writer: setting_changes runs it on
 * both sides and compares text with text, so a setting without an entry there cannot show up as a
 * change. apply_audit_value goes the other way through the read_ helpers, so a name or format
 * changed on one side must change on the other.
 */
#include "settings/settings_audit.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "common/decimal_text.h"
#include "i18n/i18n.h"
#include "model/temperature_text.h"
#include "settings/number_text.h"

namespace kaldo {

namespace {

// Two decimals as in the day files; more only when two would not read back
// to the same value, so that no change disappears in its own rounding.
std::string number_text(double value) {
  // 25.125 does not survive two decimals, so it goes on to double_text and comes out as "25,125".
  // The value must be finite: a NaN never equals its own read-back and would reach double_text,
  // which does not take one.
  std::string text = temperature_file_text(value);
  const auto back = parse_decimal(text, {.decimal_comma = true});
  if (back && *back == value) return text;
  text = settings_detail::double_text(value);
  std::replace(text.begin(), text.end(), '.', ',');
  return text;
}

std::string flag(bool on) { return on ? "1" : "0"; }

std::optional<bool> read_flag(std::string_view text) {
  if (text == "1") return true;
  if (text == "0") return false;
  return std::nullopt;
}

std::optional<double> read_number(std::string_view text) {
  const auto value = parse_decimal(text, {.decimal_comma = true});
  if (!value || !std::isfinite(*value)) return std::nullopt;
  return value;
}

std::optional<int> read_int(std::string_view text) {
  int value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars stops quietly at the first character it cannot use, so "5.0" would pass as 5
  // without the end test; an overflow shows only in ec.
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// "S3_high" -> probe 2 and "high".
std::optional<std::pair<std::size_t, std::string_view>> probe_setting(std::string_view setting) {
  // The length test comes first, so the indexing stays in bounds and at least one character is
  // left for the field. "S10_low" fails because its third character is "0". The returned view
  // points into the caller's text.
  if (setting.size() < 4 || setting[0] != 'S' || setting[2] != '_') return std::nullopt;
  if (setting[1] < '1' || setting[1] > '8') return std::nullopt;
  return std::pair{static_cast<std::size_t>(setting[1] - '1'), setting.substr(3)};
}

}  // namespace

std::vector<std::pair<std::string, std::string>> audit_values(const AppSettings& s) {
  std::vector<std::pair<std::string, std::string>> values{
      {"data_dir", s.data_dir},
      {"interval_seconds", std::to_string(s.interval_seconds)},
      {"language", s.language},
      {"alarm_sound", flag(s.alarm_sound)},
  };
  for (std::size_t i = 0; i < s.alarms.size(); ++i) {
    const AlarmSetting& a = s.alarms[i];
    const std::string p = "S" + std::to_string(i + 1) + "_";
    values.insert(values.end(), {{p + "name", a.name},
                                 {p + "in_use", flag(a.in_use)},
                                 {p + "low_enabled", flag(a.low_enabled)},
                                 {p + "low", number_text(a.low)},
                                 {p + "high_enabled", flag(a.high_enabled)},
                                 {p + "high", number_text(a.high)},
                                 {p + "delay_min", std::to_string(a.delay_minutes)},
                                 {p + "hysteresis", number_text(a.hysteresis)}});
  }
  return values;
}

std::vector<SettingChange> setting_changes(const AppSettings& before, const AppSettings& after) {
  const auto old_values = audit_values(before);
  const auto new_values = audit_values(after);
  std::vector<SettingChange> changes;
  for (const auto& [setting, value] : new_values) {
    // Looked up by name, not position. A probe found only in `after` has empty old texts, so its
    // flags are listed but an empty name is not.
    const auto old = std::find_if(old_values.begin(), old_values.end(),
                                  [&](const auto& v) { return v.first == setting; });
    const std::string old_value = old == old_values.end() ? std::string() : old->second;
    if (old_value != value) changes.push_back({setting, old_value, value});
  }
  return changes;
}

bool apply_audit_value(AppSettings& s, std::string_view setting, std::string_view value) {
  if (setting == "data_dir") {
    if (value.empty()) return false;
    s.data_dir = value;
    return true;
  }
  if (setting == "interval_seconds") {
    const auto v = read_int(value);
    if (!v || std::find(ALLOWED_INTERVALS.begin(), ALLOWED_INTERVALS.end(), *v) ==
                  ALLOWED_INTERVALS.end())
      return false;
    s.interval_seconds = *v;
    return true;
  }
  if (setting == "language") {
    // A text that normalize_language would replace is refused instead of being changed quietly.
    if (normalize_language(std::string(value)) != value) return false;
    s.language = value;
    return true;
  }
  if (setting == "alarm_sound") {
    const auto v = read_flag(value);
    if (!v) return false;
    s.alarm_sound = *v;
    return true;
  }
  const auto probe = probe_setting(setting);
  if (!probe) return false;
  const auto [index, field] = *probe;
  if (index >= s.alarms.size()) s.alarms.resize(index + 1);
  // Edited as a copy and stored only after the checks, so a refused value leaves this probe's
  // record as it was.
  AlarmSetting a = s.alarms[index];
  if (field == "name") {
    a.name = value;
  } else if (field == "in_use" || field == "low_enabled" || field == "high_enabled") {
    const auto v = read_flag(value);
    if (!v) return false;
    (field == "in_use" ? a.in_use : field == "low_enabled" ? a.low_enabled : a.high_enabled) = *v;
  } else if (field == "low" || field == "high" || field == "hysteresis") {
    const auto v = read_number(value);
    if (!v) return false;
    (field == "low" ? a.low : field == "high" ? a.high : a.hysteresis) = *v;
  } else if (field == "delay_min") {
    const auto v = read_int(value);
    if (!v) return false;
    a.delay_minutes = *v;
  } else {
    return false;
  }
  // A step through an order a dialog refuses (low raised above high before
  // high is raised) is passed through here; each value is checked alone.
  const AlarmFault fault = alarm_fault(a);
  // With both thresholds enabled and going from 2 and 8 to 10 and 15, S1_low arrives first and
  // leaves 10 above 8 until S1_high brings 15.
  if (fault != AlarmFault::none && fault != AlarmFault::low_not_below_high) return false;
  s.alarms[index] = std::move(a);
  return true;
}

}  // namespace kaldo
