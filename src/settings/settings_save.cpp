// Writing settings.json: the exact text, then a synced temporary file
// renamed over the old one, so that no reader ever sees half a file; the
// last good file is kept the same way as settings.json.bak.
#include <cmath>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <system_error>

#include "common/atomic_file.h"
#include "common/file_error.h"
#include "i18n/i18n.h"
#include "settings/mqtt_json.h"
#include "settings/number_text.h"
#include "settings/settings.h"
#include "settings/settings_hooks.h"
#include "settings/settings_notify.h"
#include "settings/settings_read.h"

namespace kaldo {

namespace settings_detail {
void (*before_rename)() = nullptr;
}  // namespace settings_detail

namespace {

namespace fs = std::filesystem;
using ordered_json = nlohmann::ordered_json;

constexpr std::string_view NEWLINE = "\r\n";

// Two spaces per level, one member or element per line, ": " after keys,
// raw UTF-8 in strings, numbers in their shortest exact form.
void write_value(const ordered_json& v, int depth, std::string& out) {
  const auto indent = [&out](int level) { out.append(static_cast<std::size_t>(2 * level), ' '); };
  switch (v.type()) {
    case ordered_json::value_t::object:
    case ordered_json::value_t::array: {
      const bool object = v.is_object();
      if (v.empty()) {
        out += object ? "{}" : "[]";
        return;
      }
      out += object ? '{' : '[';
      bool first = true;
      for (auto it = v.begin(); it != v.end(); ++it) {
        if (!first) out += ',';
        first = false;
        out += NEWLINE;
        indent(depth + 1);
        if (object) {
          out += ordered_json(it.key()).dump();
          out += ": ";
        }
        write_value(*it, depth + 1, out);
      }
      out += NEWLINE;
      indent(depth);
      out += object ? '}' : ']';
      return;
    }
    case ordered_json::value_t::number_float:
      out += settings_detail::double_text(v.get<double>());
      return;
    default:
      // Strings (escaping only quote, backslash and control characters),
      // integers, booleans and null as nlohmann writes them.
      out += v.dump(-1, ' ', false);
      return;
  }
}

[[noreturn]] void throw_invalid(std::errc code, const fs::path& file) {
  throw FileError(std::make_error_code(code), file);
}

std::string settings_text(const AppSettings& s, const fs::path& file) {
  ordered_json alarms = ordered_json::array();
  for (const AlarmSetting& a : s.alarms) {
    // JSON has no NaN or infinity; refuse rather than write a file that
    // would not load back.
    if (!std::isfinite(a.low) || !std::isfinite(a.high) || !std::isfinite(a.hysteresis))
      throw_invalid(std::errc::invalid_argument, file);
    alarms.push_back({{"low_enabled", a.low_enabled},
                      {"low", a.low},
                      {"high_enabled", a.high_enabled},
                      {"high", a.high},
                      {"name", a.name},
                      {"in_use", a.in_use},
                      {"delay_min", a.delay_minutes},
                      {"hysteresis", a.hysteresis}});
  }
  ordered_json doc = ordered_json::object();
  doc["data_dir"] = s.data_dir;
  doc["interval_seconds"] = s.interval_seconds;
  doc["language"] = normalize_language(s.language);
  doc["alarm_sound"] = s.alarm_sound;
  doc["site_name"] = s.site_name;
  doc["room_name"] = s.room_name;
  doc["daily_reports"] = s.daily_reports;
  if (!s.acknowledged_by.empty()) doc["acknowledged_by"] = s.acknowledged_by;
  doc["alarms"] = std::move(alarms);
  settings_detail::write_notify_members(s, doc);
  if (const auto& w = s.window)
    doc["window"] = {{"x", w->x},
                     {"y", w->y},
                     {"width", w->width},
                     {"height", w->height},
                     {"maximized", w->maximized}};
  if (s.mqtt != MqttSettings{}) doc["mqtt"] = settings_detail::mqtt_to_json(s.mqtt);

  std::string out;
  try {
    write_value(doc, 0, out);
  } catch (const nlohmann::json::type_error&) {
    // A folder text that is not UTF-8.
    throw_invalid(std::errc::illegal_byte_sequence, file);
  }
  return out;
}

}  // namespace

void save_settings(const AppSettings& settings) {
  const fs::path file = settings_file();
  const std::string text = settings_text(settings, file);

  const fs::path folder = file.parent_path();
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) throw FileError(ec, folder);

  fs::path tmp = file;
  tmp.replace_extension(".tmp");
  const fs::path backup = settings_backup_file();
  fs::path backup_tmp = backup;
  backup_tmp += ".tmp";

  using settings_detail::read_settings_file;
  const settings_detail::FileReading current = read_settings_file(file, AppSettings{});
  if (current.good()) {
    // The good file being replaced becomes the backup first: a crash in
    // between leaves two good copies.
    write_atomically(backup, backup_tmp, current.bytes);
    write_atomically(file, tmp, text, settings_detail::before_rename);
    return;
  }
  // No good file to keep. A readable backup is still the last good copy; a
  // missing or damaged one gets the new text, after settings.json so that a
  // crash in between never leaves a backup without the file it backs up.
  write_atomically(file, tmp, text, settings_detail::before_rename);
  if (!read_settings_file(backup, AppSettings{}).good()) write_atomically(backup, backup_tmp, text);
}

}  // namespace kaldo
