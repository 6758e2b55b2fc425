// The user's choices kept across runs, and the settings file that holds them.
#pragma once

#include <array>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "model/alarm_setting.h"
#include "settings/mqtt_settings.h"
#include "settings/notify_settings.h"

namespace kaldo {

// Save and poll intervals in seconds, in drop-down order.
inline constexpr std::array<int, 6> ALLOWED_INTERVALS{5, 10, 15, 60, 600, 900};

inline constexpr const char* APP_DIR_NAME = "KALDO4_Logger";

// The longest name of a person who acknowledges alarms, in characters.
inline constexpr std::size_t ACKNOWLEDGER_MAX = 60;
// The window as it last closed: its client area in logical pixels (as Qt
// counts them on the screen it was on) and whether it was maximised; the
// size is the one it has when not maximised.
struct WindowGeometry {
  int x = 0, y = 0;
  int width = 0, height = 0;
  bool maximized = false;

  bool operator==(const WindowGeometry&) const = default;
};

struct AppSettings {
  std::string data_dir;  // UTF-8 text
  int interval_seconds = 5;
  std::vector<AlarmSetting> alarms = std::vector<AlarmSetting>(8);
  std::string language = "PL";
  // The audible alarm signal. Newer than the rest: a file without it (or
  // one written by an older version) has it on.
  bool alarm_sound = true;
  // The place this computer watches, named in the reports' heading and in
  // every message that leaves it ("Cold room 2"); empty: not given.
  std::string site_name;
  std::string room_name;
  // The finished day's PDF report written after midnight into the data
  // folder's "Raporty"; on unless turned off.
  bool daily_reports = true;
  // Who acknowledged alarms last on this account, offered to the next one.
  // Empty: nobody yet (and then not written to the file).
  std::string acknowledged_by;
  // Alarms by e-mail and webhook; all off in a file without them.
  NotifySettings notify;
  // None before the window first closed; older versions ignore the member
  // (and save without it), and a value that is no geometry is none.
  std::optional<WindowGeometry> window;
  // Central collection over MQTT; off by default.
  MqttSettings mqtt;

  // Default folder (read from the environment on every call), 5 s, eight
  // default thresholds, "PL", sound on.
  static AppSettings defaults();

  bool operator==(const AppSettings&) const = default;
};

// %LOCALAPPDATA%/ORVIK/KALDO4_Logger/settings.json, or ~/.orvik/ORVIK/... when
// LOCALAPPDATA is unset or empty. Recomputed on every call.
std::filesystem::path settings_file();
// settings.json.bak beside settings.json: the last good file before the
// latest save.
std::filesystem::path settings_backup_file();
// %USERPROFILE%/Documents/ORVIK/KALDO4_LOGGER, or the home folder's.
std::filesystem::path default_data_dir();
// The user's documents: %USERPROFILE%/Documents (else the home folder's) when
// that folder exists, otherwise the profile or home folder itself.
std::filesystem::path documents_folder();
// The account's home folder: HOME (USERPROFILE on Windows), else the
// account's own entry; nothing when there is none.
std::optional<std::filesystem::path> account_home();

// Never fails and changes no file: settings.json, else (when it is missing or
// nothing of it can be used) a readable settings.json.bak, else the defaults.
// A readable file with values out of range keeps its per-field fallbacks.
// The program's start uses load_settings_checked (settings_damage.h), which
// also says what was damaged and keeps the damaged file aside.
AppSettings load_settings();
// Writes settings.tmp, syncs it and renames it onto settings.json in one
// step. Before that a readable settings.json is copied the same way onto
// settings.json.bak; when there is none (a first save, or one after damage)
// a readable backup stays, and a missing or damaged one gets the new text
// after settings.json is written. A damaged file never becomes the backup.
// Throws FileError with the system's message on failure; settings.json is
// then as it was, unless only the backup's write after it failed.
void save_settings(const AppSettings& settings);

}  // namespace kaldo
