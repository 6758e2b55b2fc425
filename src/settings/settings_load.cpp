// Reading a settings file: a value out of range gets its default; damage
// anywhere else makes the whole file unusable, and says why.
#include <algorithm>
#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "common/decimal_text.h"
#include "common/utf8_text.h"
#include "i18n/i18n.h"
#include "model/alarm_setting.h"
#include "settings/mqtt_json.h"
#include "settings/number_text.h"
#include "settings/settings.h"
#include "settings/settings_notify.h"
#include "settings/settings_read.h"

namespace kaldo {

namespace {

using nlohmann::json;
using settings_detail::parse_decimal_integer;

bool acknowledger_ok(const std::string& name) {
  return is_single_line_text(name) && utf8_length(name) <= ACKNOWLEDGER_MAX;
}

// A value the file holds but that cannot be converted: nothing of the file
// can then be used.
struct Unconvertible {};

bool truth_value(const json& v) {
  switch (v.type()) {
    case json::value_t::boolean:
      return v.get<bool>();
    case json::value_t::number_integer:
      return v.get<std::int64_t>() != 0;
    case json::value_t::number_unsigned:
      return v.get<std::uint64_t>() != 0;
    case json::value_t::number_float:
      return v.get<double>() != 0.0;
    case json::value_t::string:
      return !v.get_ref<const std::string&>().empty();
    case json::value_t::array:
    case json::value_t::object:
      return !v.empty();
    default:
      return false;
  }
}

// Never yields NaN or infinity: a threshold must compare and write back.
double number_value(const json& v) {
  double d = 0.0;
  switch (v.type()) {
    case json::value_t::boolean:
      return v.get<bool>() ? 1.0 : 0.0;
    case json::value_t::number_integer:
    case json::value_t::number_unsigned:
    case json::value_t::number_float:
      d = v.get<double>();
      break;
    case json::value_t::string: {
      const auto parsed = parse_decimal(v.get_ref<const std::string&>());
      if (!parsed) throw Unconvertible{};
      d = *parsed;
      break;
    }
    default:
      throw Unconvertible{};
  }
  if (!std::isfinite(d)) throw Unconvertible{};
  return d;
}

// Large magnitudes saturate: they only have to miss the allowed intervals.
std::int64_t integer_value(const json& v) {
  constexpr std::int64_t LIMIT = 1'000'000'000'000'000;
  switch (v.type()) {
    case json::value_t::boolean:
      return v.get<bool>() ? 1 : 0;
    case json::value_t::number_integer:
      return std::clamp<std::int64_t>(v.get<std::int64_t>(), -LIMIT, LIMIT);
    case json::value_t::number_unsigned:
      return static_cast<std::int64_t>(std::min<std::uint64_t>(v.get<std::uint64_t>(), LIMIT));
    case json::value_t::number_float: {
      const double d = v.get<double>();
      if (!std::isfinite(d)) throw Unconvertible{};
      const double limit = static_cast<double>(LIMIT);
      return static_cast<std::int64_t>(std::clamp(std::trunc(d), -limit, limit));
    }
    case json::value_t::string: {
      const auto parsed = parse_decimal_integer(v.get_ref<const std::string&>());
      if (!parsed) throw Unconvertible{};
      return *parsed;
    }
    default:
      throw Unconvertible{};
  }
}

const json* member(const json& object, const char* key) {
  const auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

// Coordinates as far out as any desktop reaches, and a size a window can
// have; anything else, or a member missing or not a number, is no geometry.
std::optional<WindowGeometry> window_from(const json* v) {
  if (v == nullptr || !v->is_object()) return std::nullopt;
  const auto whole = [&](const char* key, int least, int most) -> std::optional<int> {
    const json* m = member(*v, key);
    if (m == nullptr || !m->is_number()) return std::nullopt;
    const double d = m->get<double>();
    if (!std::isfinite(d) || d != std::trunc(d) || d < least || d > most) return std::nullopt;
    return static_cast<int>(d);
  };
  constexpr int FAR = 100000;
  const auto x = whole("x", -FAR, FAR), y = whole("y", -FAR, FAR);
  const auto width = whole("width", 1, FAR), height = whole("height", 1, FAR);
  if (!x || !y || !width || !height) return std::nullopt;
  WindowGeometry g{*x, *y, *width, *height, false};
  if (const json* m = member(*v, "maximized")) g.maximized = m->is_boolean() && m->get<bool>();
  return g;
}

// A threshold the alarm dialog would refuse gets its default, as any other
// field with a value out of its range does; two enabled thresholds out of
// order are both at fault and both get theirs.
AlarmSetting checked_alarm(AlarmSetting a) {
  const AlarmSetting defaults;
  if (!threshold_in_range(a.low)) a.low = defaults.low;
  if (!threshold_in_range(a.high)) a.high = defaults.high;
  if (alarm_fault(a) == AlarmFault::low_not_below_high) {
    a.low = defaults.low;
    a.high = defaults.high;
  }
  if (name_fault(a.name) != AlarmFault::none) a.name = defaults.name;
  if (a.delay_minutes < 0 || a.delay_minutes > DELAY_MINUTES_HIGHEST)
    a.delay_minutes = defaults.delay_minutes;
  if (!(a.hysteresis >= 0.0 && a.hysteresis <= HYSTERESIS_HIGHEST))
    a.hysteresis = defaults.hysteresis;
  return a;
}

AlarmSetting alarm_from(const json& object) {
  AlarmSetting a;
  if (const json* v = member(object, "low_enabled")) a.low_enabled = truth_value(*v);
  if (const json* v = member(object, "low")) a.low = number_value(*v);
  if (const json* v = member(object, "high_enabled")) a.high_enabled = truth_value(*v);
  if (const json* v = member(object, "high")) a.high = number_value(*v);
  // Newer keys: a file without them has today's rules and no names.
  if (const json* v = member(object, "name"); v != nullptr && v->is_string())
    a.name = v->get<std::string>();
  if (const json* v = member(object, "in_use")) a.in_use = truth_value(*v);
  if (const json* v = member(object, "delay_min"))
    a.delay_minutes = static_cast<int>(std::clamp<std::int64_t>(integer_value(*v), -1, 1000));
  if (const json* v = member(object, "hysteresis")) a.hysteresis = number_value(*v);
  return checked_alarm(a);
}

std::vector<AlarmSetting> alarms_from(const json* list) {
  std::vector<AlarmSetting> alarms(8);
  if (list == nullptr) return alarms;
  switch (list->type()) {
    case json::value_t::array:
      for (std::size_t i = 0; i < alarms.size() && i < list->size(); ++i)
        if ((*list)[i].is_object()) alarms[i] = alarm_from((*list)[i]);
      return alarms;
    case json::value_t::string:
      return alarms;
    case json::value_t::object:
      if (list->empty()) return alarms;
      throw Unconvertible{};
    default:
      throw Unconvertible{};
  }
}

bool read_file(const std::filesystem::path& path, std::string& text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  char buf[16384];
  while (in.read(buf, sizeof buf) || in.gcount() > 0)
    text.append(buf, static_cast<std::size_t>(in.gcount()));
  return !in.bad();
}

// Nothing of the text can be used, and why.
struct Damaged {
  SettingsFault fault;
};

bool blank(const std::string& text) {
  return text.find_first_not_of(" \t\r\n") == std::string::npos;
}

AppSettings parse_settings(const std::string& text, const AppSettings& base) {
  // An editor's byte-order mark makes the text not JSON; nlohmann would skip it.
  if (text.starts_with(UTF8_BOM)) throw Damaged{SettingsFault::byte_order_mark};
  if (!is_valid_utf8(text)) throw Damaged{SettingsFault::not_utf8};
  if (blank(text)) throw Damaged{SettingsFault::empty};
  json doc;
  try {
    // Strict JSON: no comments, no NaN or Infinity words.
    doc = json::parse(text);
  } catch (const json::parse_error& e) {
    // An error past the last byte: the text stops where more must follow.
    throw Damaged{e.byte > text.size() ? SettingsFault::truncated : SettingsFault::not_json};
  }
  if (!doc.is_object()) throw Damaged{SettingsFault::not_settings};

  AppSettings s = base;
  try {
    s.alarms = alarms_from(member(doc, "alarms"));

    if (const json* v = member(doc, "interval_seconds")) {
      const std::int64_t seconds = integer_value(*v);
      s.interval_seconds = 5;
      for (const int allowed : ALLOWED_INTERVALS)
        if (seconds == allowed) s.interval_seconds = allowed;
    }
  } catch (const Unconvertible&) {
    throw Damaged{SettingsFault::not_settings};
  }

  const json* language = member(doc, "language");
  s.language = language != nullptr && language->is_string()
                   ? normalize_language(language->get_ref<const std::string&>())
                   : normalize_language(std::nullopt);

  if (const json* v = member(doc, "alarm_sound")) s.alarm_sound = truth_value(*v);
  if (const json* v = member(doc, "daily_reports")) s.daily_reports = truth_value(*v);
  // A name is any string; anything else is no name.
  for (const auto& [key, field] : {std::pair{"site_name", &AppSettings::site_name},
                                   std::pair{"room_name", &AppSettings::room_name}}) {
    if (const json* v = member(doc, key); v != nullptr && v->is_string())
      s.*field = v->get<std::string>();
  }

  // A name that the alarm file could not take as it stands is not offered.
  if (const json* v = member(doc, "acknowledged_by"); v != nullptr && v->is_string()) {
    const std::string& name = v->get_ref<const std::string&>();
    if (acknowledger_ok(name)) s.acknowledged_by = name;
  }
  s.window = window_from(member(doc, "window"));
  s.mqtt = settings_detail::mqtt_from_json(member(doc, "mqtt"));

  // Only a non-empty string names a folder; any other value is no folder.
  if (const json* v = member(doc, "data_dir");
      v != nullptr && v->is_string() && !v->get_ref<const std::string&>().empty())
    s.data_dir = v->get<std::string>();
  settings_detail::read_notify_members(doc, s);
  return s;
}

}  // namespace

namespace settings_detail {

AppSettings defaults_or_empty() {
  try {
    return AppSettings::defaults();
  } catch (...) {
    // The default folder could not be turned into text (a home path that is
    // not valid Unicode): the record without a folder.
    return AppSettings{};
  }
}

FileReading read_settings_file(const std::filesystem::path& file, const AppSettings& base) {
  namespace fs = std::filesystem;
  using State = FileReading::State;
  const auto damaged = [](SettingsFault fault) {
    FileReading r;
    r.state = State::damaged;
    r.fault = fault;
    return r;
  };
  try {
    std::error_code ec;
    const fs::file_type type = fs::status(file, ec).type();
    if (type == fs::file_type::not_found) return FileReading{};
    if (ec) return damaged(SettingsFault::unreadable);
    if (type == fs::file_type::directory) return damaged(SettingsFault::folder);
    if (type != fs::file_type::regular) return damaged(SettingsFault::not_a_file);

    FileReading r;
    if (!read_file(file, r.bytes)) return damaged(SettingsFault::unreadable);
    r.settings = parse_settings(r.bytes, base);
    r.state = State::good;
    return r;
  } catch (const Damaged& d) {
    return damaged(d.fault);
  } catch (...) {
    // Out of memory for a huge file, or a path the system cannot name.
    return damaged(SettingsFault::unreadable);
  }
}

}  // namespace settings_detail

AppSettings load_settings() {
  using settings_detail::read_settings_file;
  const AppSettings defaults = settings_detail::defaults_or_empty();
  try {
    if (auto main = read_settings_file(settings_file(), defaults); main.good())
      return std::move(main.settings);
    if (auto backup = read_settings_file(settings_backup_file(), defaults); backup.good())
      return std::move(backup.settings);
  } catch (...) {
    // No location for the file at all.
  }
  return defaults;
}

}  // namespace kaldo
