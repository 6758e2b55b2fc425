// The start's load: a damaged settings.json never leaves the alarms off
// without a word. The damaged file is put aside for inspection, the backup
// takes its place, and what happened goes back to the caller to be told.
#include <optional>
#include <string>
#include <system_error>

#include "common/atomic_file.h"
#include "common/file_error.h"  // path_to_utf8
#include "common/local_time.h"
#include "settings/settings.h"
#include "settings/settings_damage.h"
#include "settings/settings_hooks.h"
#include "settings/settings_read.h"

namespace kaldo {

namespace settings_detail {
LocalTime (*clock)() = local_now;
}  // namespace settings_detail

namespace {

namespace fs = std::filesystem;
using settings_detail::FileReading;
using settings_detail::read_settings_file;

// Copies put aside within one second get "-2" and on; past this many the
// damaged file stays where it is.
constexpr int MAX_SAME_SECOND = 100;

constexpr const char* DAMAGED_MARK = ".damaged-";

// "YYYYMMDD-HHMMSS"
std::string stamp(LocalTime t) {
  std::string digits;
  for (const char c : format_date(local_date(t)) + format_time(t))
    if (c != '-' && c != ':') digits += c;
  return digits.insert(8, "-");
}

bool taken(const fs::path& path) {
  std::error_code ec;
  return fs::symlink_status(path, ec).type() != fs::file_type::not_found;
}

// Renames `file` beside itself under a name no earlier one has.
std::optional<fs::path> put_aside(const fs::path& file) {
  fs::path base = file;
  base += DAMAGED_MARK + stamp(settings_detail::clock());
  for (int n = 1; n <= MAX_SAME_SECOND; ++n) {
    fs::path target = base;
    if (n > 1) target += "-" + std::to_string(n);
    if (taken(target)) continue;
    std::error_code ec;
    fs::rename(file, target, ec);
    if (ec) return std::nullopt;
    return target;
  }
  return std::nullopt;
}

DamagedSettingsFile damaged_file(const fs::path& file, SettingsFault fault) {
  DamagedSettingsFile d{file, fault, std::nullopt};
  // A folder may hold anything of the user's: it stays, and is named.
  if (fault != SettingsFault::folder) d.kept_as = put_aside(file);
  return d;
}

// The newest copy of `file` put aside at an earlier start, when it is still
// unreadable (one mended by hand is no longer a reason to speak up).
std::optional<DamagedSettingsFile> kept_earlier(const fs::path& file, const AppSettings& base) {
  try {
    const std::string prefix = path_to_utf8(file.filename()) + DAMAGED_MARK;
    std::optional<fs::path> newest;
    std::error_code ec;
    for (fs::directory_iterator it(file.parent_path(), ec), end; !ec && it != end;
         it.increment(ec)) {
      const fs::path& name = it->path();
      if (!path_to_utf8(name.filename()).starts_with(prefix)) continue;
      if (!newest || name.filename() > newest->filename()) newest = name;
    }
    if (!newest) return std::nullopt;
    const FileReading copy = read_settings_file(*newest, base);
    if (copy.state != FileReading::State::damaged) return std::nullopt;
    return DamagedSettingsFile{file, copy.fault, *newest};
  } catch (...) {
    return std::nullopt;
  }
}

}  // namespace

CheckedSettings load_settings_checked() {
  const AppSettings defaults = settings_detail::defaults_or_empty();
  fs::path file, backup;
  try {
    file = settings_file();
    backup = settings_backup_file();
  } catch (...) {
    return {defaults, std::nullopt};
  }

  FileReading main = read_settings_file(file, defaults);
  if (main.good()) return {std::move(main.settings), std::nullopt};
  FileReading spare = read_settings_file(backup, defaults);

  SettingsDamage damage;
  damage.backup = backup;
  if (main.missing() && spare.missing()) {
    // A first start, or a later one after both copies were put aside: the
    // defaults are then still in use for want of a readable file.
    for (const fs::path& f : {file, backup})
      if (auto earlier = kept_earlier(f, defaults)) damage.files.push_back(*std::move(earlier));
    if (damage.files.empty()) return {defaults, std::nullopt};
    return {defaults, std::move(damage)};
  }

  damage.files.push_back(main.missing() ? DamagedSettingsFile{file, SettingsFault::missing, {}}
                                        : damaged_file(file, main.fault));
  if (spare.good()) {
    damage.in_use = SettingsInUse::backup;
    // The backup goes back in place so that the next start reads it again,
    // but never over a damaged file that could not be put aside.
    if (main.missing() || damage.files.front().kept_as) {
      fs::path tmp = file;
      tmp.replace_extension(".tmp");
      try {
        write_atomically(file, tmp, spare.bytes);
      } catch (...) {
        // The next start finds settings.json missing and says so again.
      }
    }
    return {std::move(spare.settings), std::move(damage)};
  }
  if (!spare.missing()) damage.files.push_back(damaged_file(backup, spare.fault));
  damage.in_use = SettingsInUse::defaults;
  return {defaults, std::move(damage)};
}

}  // namespace kaldo
