// The user's choices kept across runs, and the settings file that holds them.
#pragma once

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "model/alarm_setting.h"

namespace kaldo {

// Save and poll intervals in seconds, in drop-down order.
inline constexpr std::array<int, 6> ALLOWED_INTERVALS{5, 10, 15, 60, 600, 900};

inline constexpr const char* APP_DIR_NAME = "KALDO4_Logger";

struct AppSettings {
  std::string data_dir;  // UTF-8 text
  int interval_seconds = 5;
  std::vector<AlarmSetting> alarms = std::vector<AlarmSetting>(8);
  std::string language = "PL";
  // The audible alarm signal. Newer than the rest: a file without it (or
  // one written by an older version) has it on.
  bool alarm_sound = true;

  // Default folder (read from the environment on every call), 5 s, eight
  // default thresholds, "PL", sound on.
  static AppSettings defaults();

  bool operator==(const AppSettings&) const = default;
};

// %LOCALAPPDATA%/ORVIK/KALDO4_Logger/settings.json, or ~/.orvik/ORVIK/... when
// LOCALAPPDATA is unset or empty. Recomputed on every call.
std::filesystem::path settings_file();
// %USERPROFILE%/Documents/ORVIK/KALDO4_LOGGER, or the home folder's.
std::filesystem::path default_data_dir();
// The user's documents: %USERPROFILE%/Documents (else the home folder's) when
// that folder exists, otherwise the profile or home folder itself.
std::filesystem::path documents_folder();

// Never fails: damaged content gives the whole-file or per-field fallbacks.
AppSettings load_settings();
// Writes settings.tmp, syncs it and renames it onto settings.json in one
// step. Throws FileError with the system's message on failure.
void save_settings(const AppSettings& settings);

}  // namespace kaldo
