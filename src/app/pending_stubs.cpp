// TEMPORARY: the settings functions until the settings module is on main.
// Keeps the settings in memory only. Deleted with pending_stubs.h.
#include "app/pending_stubs.h"

#include <cstdlib>
#include <map>

namespace kaldo {

namespace {
std::map<std::filesystem::path, AppSettings>& stored() {
  static std::map<std::filesystem::path, AppSettings> s;
  return s;
}
std::filesystem::path env_dir(const char* name) {
  const char* v = std::getenv(name);
  if (v && *v) return v;
  const char* home = std::getenv("HOME");
  return home ? home : ".";
}
}  // namespace

AppSettings AppSettings::defaults() {
  AppSettings s;
  s.data_dir = default_data_dir().string();
  return s;
}

std::filesystem::path settings_file() {
  return env_dir("LOCALAPPDATA") / "ORVIK" / APP_DIR_NAME / "settings.json";
}

std::filesystem::path default_data_dir() {
  return env_dir("USERPROFILE") / "Documents" / "ORVIK" / "KALDO4_LOGGER";
}

AppSettings load_settings() {
  const auto it = stored().find(settings_file());
  return it != stored().end() ? it->second : AppSettings::defaults();
}

void save_settings(const AppSettings& settings) { stored()[settings_file()] = settings; }

}  // namespace kaldo
