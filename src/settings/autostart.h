// Starting the program when the user logs in: Windows' per-user Run value,
// or an XDG autostart entry elsewhere. The program is started with
// AUTOSTART_ARGUMENT, which asks it to start minimised to the tray.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace kaldo {

// The argument of a start at login: the window starts minimised to the tray
// (logging begins as at every start, without a click).
inline constexpr const char* AUTOSTART_ARGUMENT = "--autostart";

// The Run value's name on Windows and the entry's Name elsewhere.
inline constexpr const char* AUTOSTART_NAME = "KALDO8 PC Logger";
// The entry's file in the XDG autostart folder.
inline constexpr const char* AUTOSTART_DESKTOP_FILE = "kaldo8-pc-logger.desktop";

// Where a login finds the programs to start. Tests use places of their own.
struct AutostartPlace {
  // POSIX: the XDG autostart folder that holds AUTOSTART_DESKTOP_FILE.
  std::filesystem::path folder;
  // Windows: the key under HKEY_CURRENT_USER with the Run value, and the key
  // where Task Manager's switch turns that value off without removing it.
  std::string run_key = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
  std::string approved_key =
      "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\Run";
};

// The user's own place, from the environment on every call: POSIX takes the
// folder from XDG_CONFIG_HOME and HOME (else the account's home folder);
// Windows needs only the default keys.
AutostartPlace autostart_place();

// "<xdg_config_home>/autostart" when that is set to an absolute path (a
// relative one is invalid and ignored), else "<home>/.config/autostart".
std::filesystem::path xdg_autostart_folder(const std::optional<std::string>& xdg_config_home,
                                           const std::filesystem::path& home);

// Registers `program` (made absolute) with `args` to start at login, or
// removes that registration; turning off what is not on is no error. `args`
// are words separated by spaces, without quotes (AUTOSTART_ARGUMENT).
//   Windows: the value AUTOSTART_NAME under run_key holds "<program>" args;
//   turning it on also clears a Task Manager "disabled" mark.
//   POSIX: folder/AUTOSTART_DESKTOP_FILE, replaced in one step
//   (write_atomically); the folder is made when missing.
// Throws FileError with the system's message and the file or key; on POSIX
// also when turning on with a relative folder (no home folder was found).
void set_autostart(bool on, const std::filesystem::path& program, std::string_view args,
                   const AutostartPlace& place = autostart_place());

// Whether a login starts the program: the value or entry is there and not
// switched off (Task Manager's mark; an entry's Hidden=true or
// X-GNOME-Autostart-enabled=false). Never throws: what cannot be read is off.
bool autostart_registered(const AutostartPlace& place = autostart_place());

// The XDG desktop entry that starts `program` with `args`.
std::string desktop_entry(const std::filesystem::path& program, std::string_view args);

// One argument of a desktop entry's Exec value: as it is when it is a plain
// word, otherwise in double quotes with `"`, `` ` ``, `$` and `\` escaped;
// `%` is doubled either way; then the escapes of every string value
// (`\\`, `\n`, `\t`, `\r`) apply, so that a launcher gets the argument back
// byte for byte.
std::string desktop_exec_argument(std::string_view argument);

}  // namespace kaldo
