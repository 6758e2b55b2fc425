// Where the settings and the daily files live by default.
#include "settings/settings.h"

#include <cstdlib>
#include <optional>
#include <system_error>

#include "common/file_error.h"

#ifdef _WIN32
#include <stdlib.h>
#else
#include <pwd.h>
#include <unistd.h>
#endif

namespace kaldo {

namespace fs = std::filesystem;

namespace {

// A variable that is set and not empty. On Windows the wide form keeps
// names outside the ANSI code page intact.
std::optional<fs::path> env_folder(const char* name) {
#ifdef _WIN32
  const std::wstring wide_name(name, name + std::char_traits<char>::length(name));
  const wchar_t* value = _wgetenv(wide_name.c_str());
  if (value == nullptr || *value == L'\0') return std::nullopt;
  return fs::path(std::wstring(value));
#else
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return std::nullopt;
  return fs::path(value);
#endif
}

fs::path current_folder() {
  std::error_code ec;
  fs::path here = fs::current_path(ec);
  return ec ? fs::path() : here;
}

fs::path home_folder() {
  // No home folder at all: the working folder, made absolute so that the
  // path does not follow later changes of it.
  return account_home().value_or(current_folder());
}

}  // namespace

std::optional<fs::path> account_home() {
#ifdef _WIN32
  if (auto profile = env_folder("USERPROFILE")) return *profile;
  auto drive = env_folder("HOMEDRIVE");
  auto path = env_folder("HOMEPATH");
  // "C:" / "Users\\me" would be relative to the drive's current folder.
  if (drive && path) return *drive / "\\" / path->relative_path();
#else
  if (auto home = env_folder("HOME")) return *home;
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::string buf(size > 0 ? static_cast<std::size_t>(size) : 16384, '\0');
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(geteuid(), &entry, buf.data(), buf.size(), &found) == 0 && found != nullptr &&
      found->pw_dir != nullptr && found->pw_dir[0] != '\0')
    return fs::path(found->pw_dir);
#endif
  return std::nullopt;
}

fs::path settings_file() {
  const auto base = env_folder("LOCALAPPDATA");
  return (base ? *base : home_folder() / ".orvik") / "ORVIK" / APP_DIR_NAME / "settings.json";
}

fs::path settings_backup_file() {
  fs::path backup = settings_file();
  backup += ".bak";
  return backup;
}

namespace {
fs::path user_folder() {
  const auto base = env_folder("USERPROFILE");
  return base ? *base : home_folder();
}
}  // namespace

fs::path default_data_dir() { return user_folder() / "Documents" / "ORVIK" / "KALDO4_LOGGER"; }

fs::path documents_folder() {
  const fs::path documents = user_folder() / "Documents";
  std::error_code ec;
  return fs::is_directory(documents, ec) ? documents : user_folder();
}

AppSettings AppSettings::defaults() {
  AppSettings s;
  s.data_dir = path_to_utf8(default_data_dir());
  return s;
}

}  // namespace kaldo
