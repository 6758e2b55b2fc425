// Reading one settings file and saying whether it can be used: shared by the
// loads, which fall back on it, and the save, which keeps only a good file
// as the backup.
#pragma once

#include <filesystem>
#include <string>

#include "settings/settings.h"
#include "settings/settings_damage.h"

namespace kaldo::settings_detail {

struct FileReading {
  enum class State { missing, good, damaged };
  State state = State::missing;
  SettingsFault fault = SettingsFault::missing;  // when damaged
  AppSettings settings;                          // when good
  std::string bytes;                             // when good: the file as read

  bool good() const { return state == State::good; }
  bool missing() const { return state == State::missing; }
};

// `base` gives the values the file does not hold (the defaults). Never
// throws; only a regular file is opened, so a pipe in its place cannot
// block the start.
FileReading read_settings_file(const std::filesystem::path& file, const AppSettings& base);

// AppSettings::defaults(), or the record without a folder when the default
// folder cannot be named in UTF-8.
AppSettings defaults_or_empty();

}  // namespace kaldo::settings_detail
