// What the user is told about damaged settings: the message box's texts and
// the event-list entry, from the catalogue.
#include "settings/settings_damage.h"

#include "common/file_error.h"

namespace kaldo {

namespace {

// No default label, so that a compiler checking switches can point out a fault added to the enum
// without a text here. file_line handles `missing` before it asks, so that case only completes the
// switch.
const char* fault_key(SettingsFault fault) {
  switch (fault) {
    case SettingsFault::folder:
      return "settings_fault_folder";
    case SettingsFault::not_a_file:
      return "settings_fault_not_a_file";
    case SettingsFault::unreadable:
      return "settings_fault_unreadable";
    case SettingsFault::empty:
      return "settings_fault_empty";
    case SettingsFault::truncated:
      return "settings_fault_truncated";
    case SettingsFault::not_utf8:
      return "settings_fault_not_utf8";
    case SettingsFault::byte_order_mark:
      return "settings_fault_byte_order_mark";
    case SettingsFault::not_json:
      return "settings_fault_not_json";
    case SettingsFault::missing:
    case SettingsFault::not_settings:
      break;
  }
  return "settings_fault_not_settings";
}

std::string file_line(const DamagedSettingsFile& f, std::string_view language) {
  const std::string file = path_to_utf8(f.path);
  if (f.fault == SettingsFault::missing)
    return tr(language, "settings_file_missing", {{"file", file}});
  const std::string reason = tr(language, fault_key(f.fault));
  // The kept copy is given by its name alone, while the damaged file has its full path. Without
  // kept_as the last text serves, for a file that stayed where it was.
  if (f.kept_as)
    return tr(language, "settings_damaged_kept",
              {{"file", file}, {"reason", reason}, {"kept", path_to_utf8(f.kept_as->filename())}});
  return tr(language, "settings_damaged_left", {{"file", file}, {"reason", reason}});
}

}  // namespace

SettingsDamageMessage settings_damage_message(const SettingsDamage& damage,
                                              const AppSettings& in_use,
                                              std::string_view language) {
  SettingsDamageMessage m;
  m.title = tr(language, "settings_damaged_title");
  // Each file's line ends in a line break, so the one added after the loop leaves a blank line
  // before the text on what is in use: two damaged files give two lines, a gap and that text.
  for (const DamagedSettingsFile& f : damage.files) m.body += file_line(f, language) + "\n";
  m.body += "\n";
  m.body += damage.in_use == SettingsInUse::backup
                ? tr(language, "settings_in_use_backup", {{"backup", path_to_utf8(damage.backup)}})
                : tr(language, "settings_in_use_defaults", {{"folder", in_use.data_dir}});
  return m;
}

SettingsDamageEntry settings_damage_entry(const SettingsDamage& damage) {
  const bool backup = damage.in_use == SettingsInUse::backup;
  // front() on an empty list is undefined, hence the fixed name. With both files damaged the entry
  // names only the first, settings.json by the order SettingsDamage keeps.
  const std::string file = damage.files.empty()
                               ? std::string("settings.json")
                               : path_to_utf8(damage.files.front().path.filename());
  return {backup ? "settings_damaged_backup" : "settings_damaged_defaults",
          {{"file", file}},
          backup ? EntryTag::warn : EntryTag::alarm};
}

}  // namespace kaldo
