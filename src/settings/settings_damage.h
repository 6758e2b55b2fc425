// A start that finds the settings file unreadable: the backup or the
// defaults take its place, the damaged file is put aside, and the user is
// told what happened, in a message box and in the event list.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "i18n/i18n.h"
#include "model/entry_tag.h"
#include "settings/settings.h"

namespace kaldo {

// Why nothing of a file could be used. A file that reads as settings with a
// value out of range is not damaged: that value alone gets its default.
enum class SettingsFault {
  missing,          // settings.json gone while a backup of it exists
  folder,           // a folder where the file should be
  not_a_file,       // another kind of entry there (a pipe, a device)
  unreadable,       // it cannot be opened or read
  empty,            // nothing but blanks in it
  truncated,        // the text ends in the middle
  not_utf8,         // bytes that are not UTF-8
  byte_order_mark,  // saved by an editor with a byte-order mark
  not_json,         // text, but not JSON
  not_settings,     // JSON, but no object, or a value that cannot be converted
};

struct DamagedSettingsFile {
  std::filesystem::path path;  // settings.json or settings.json.bak
  SettingsFault fault = SettingsFault::missing;
  // Where it was put for inspection (settings.json.damaged-YYYYMMDD-HHMMSS,
  // "-2" and on after it when that name is taken). Absent: nothing to keep
  // (missing), or it stays at `path` (a folder, or the rename failed).
  std::optional<std::filesystem::path> kept_as;

  bool operator==(const DamagedSettingsFile&) const = default;
};

enum class SettingsInUse { backup, defaults };

struct SettingsDamage {
  // settings.json first, then the backup when it is damaged too.
  std::vector<DamagedSettingsFile> files;
  SettingsInUse in_use = SettingsInUse::defaults;
  std::filesystem::path backup;  // settings.json.bak

  bool operator==(const SettingsDamage&) const = default;
};

struct CheckedSettings {
  AppSettings settings;
  std::optional<SettingsDamage> damage;  // absent: nothing to tell
};

// The start's load. Never fails. With settings.json readable (per-field
// fallbacks included) that file, and nothing to tell. Otherwise the damaged
// file is renamed aside (a folder stays where it is) and:
// - a readable backup is used and copied back onto settings.json once the
//   damaged file is out of the way, so the next start reads it again;
// - without one, the defaults are used and a damaged backup is put aside
//   too. Until a save writes settings.json again, every later start finds
//   the copies put aside and says so again: the alarms stay off only while
//   someone is being told.
// No settings.json and no backup, and nothing put aside: a first start,
// the defaults and nothing to tell.
CheckedSettings load_settings_checked();

// What the user is told, in `language`: a title, and a body that names each
// damaged file and where it was kept, then what is in use (`in_use` gives
// the data folder that the defaults name).
struct SettingsDamageMessage {
  std::string title;
  std::string body;
};
SettingsDamageMessage settings_damage_message(const SettingsDamage& damage,
                                              const AppSettings& in_use, std::string_view language);

// The event-list entry: a catalogue key with its values, so that it follows
// a language switch. "warn" with the backup in use, "alarm" with the
// defaults (every threshold off).
struct SettingsDamageEntry {
  std::string key;
  TrArgs args;
  EntryTag tag = EntryTag::warn;
};
SettingsDamageEntry settings_damage_entry(const SettingsDamage& damage);

}  // namespace kaldo
