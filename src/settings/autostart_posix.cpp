// The start at login on POSIX desktops: an XDG autostart entry.
#include <cstdlib>
#include <fstream>
#include <system_error>

#include "common/atomic_file.h"
#include "common/file_error.h"
#include "settings/autostart.h"
#include "settings/settings.h"

namespace kaldo {

namespace fs = std::filesystem;

namespace {

std::optional<std::string> env_text(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return std::nullopt;
  return std::string(value);
}

std::string_view trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

// False when the entry's own group switches it off, as a desktop's session
// settings do instead of removing the file.
bool entry_enabled(std::istream& in) {
  bool in_entry = false;
  std::string line;
  while (std::getline(in, line)) {
    const std::string_view l = trimmed(line);
    if (l.starts_with('[')) {
      in_entry = l == "[Desktop Entry]";
      continue;
    }
    const auto eq = l.find('=');
    if (!in_entry || eq == std::string_view::npos) continue;
    const std::string_view key = trimmed(l.substr(0, eq));
    const std::string_view value = trimmed(l.substr(eq + 1));
    if (key == "Hidden" && value == "true") return false;
    if (key == "X-GNOME-Autostart-enabled" && value == "false") return false;
  }
  return true;
}

}  // namespace

AutostartPlace autostart_place() {
  AutostartPlace place;
  place.folder =
      xdg_autostart_folder(env_text("XDG_CONFIG_HOME"), account_home().value_or(fs::path()));
  return place;
}

void set_autostart(bool on, const fs::path& program, std::string_view args,
                   const AutostartPlace& place) {
  // Without a home folder the place is relative: it would be in the working
  // folder, where no login looks (and where nothing of ours is removed).
  if (place.folder.is_relative()) {
    if (!on) return;
    throw FileError(std::make_error_code(std::errc::no_such_file_or_directory),
                    "No home folder for the start at login: " + place.folder.string());
  }
  const fs::path entry = place.folder / AUTOSTART_DESKTOP_FILE;
  std::error_code ec;
  if (!on) {
    if (!fs::remove(entry, ec) && ec) throw FileError(ec, entry);
    return;
  }
  fs::create_directories(place.folder, ec);
  if (ec) throw FileError(ec, place.folder);
  const fs::path absolute = fs::absolute(program, ec);
  if (ec) throw FileError(ec, program);
  // The temporary name does not end in ".desktop": a login never starts it.
  write_atomically(entry, place.folder / (std::string(AUTOSTART_DESKTOP_FILE) + ".tmp"),
                   desktop_entry(absolute, args));
}

bool autostart_registered(const AutostartPlace& place) {
  if (place.folder.is_relative()) return false;
  const fs::path entry = place.folder / AUTOSTART_DESKTOP_FILE;
  std::error_code ec;
  if (!fs::is_regular_file(entry, ec)) return false;
  std::ifstream in(entry, std::ios::binary);
  return in && entry_enabled(in);
}

}  // namespace kaldo
