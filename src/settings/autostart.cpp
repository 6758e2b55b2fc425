// The parts of the start at login that are the same on every platform: the
// XDG folder rule and the desktop entry's text.
#include "settings/autostart.h"

namespace kaldo {

namespace fs = std::filesystem;

namespace {

// The characters that make an Exec argument need quotes.
constexpr std::string_view RESERVED = " \t\n\"'\\><~|&;$*?#()`";

// The escapes of a string value, applied after the Exec quoting.
std::string escape_string_value(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        out += c;
    }
  }
  return out;
}

}  // namespace

fs::path xdg_autostart_folder(const std::optional<std::string>& xdg_config_home,
                              const fs::path& home) {
  if (xdg_config_home && !xdg_config_home->empty() && xdg_config_home->front() == '/')
    return fs::path(*xdg_config_home) / "autostart";
  return home / ".config" / "autostart";
}

std::string desktop_exec_argument(std::string_view argument) {
  const bool quoted =
      argument.empty() || argument.find_first_of(RESERVED) != std::string_view::npos;
  std::string out;
  if (quoted) out += '"';
  for (const char c : argument) {
    if (quoted && (c == '"' || c == '`' || c == '$' || c == '\\')) out += '\\';
    if (c == '%') out += '%';
    out += c;
  }
  if (quoted) out += '"';
  return escape_string_value(out);
}

std::string desktop_entry(const fs::path& program, std::string_view args) {
  std::string exec = desktop_exec_argument(program.string());
  std::size_t at = 0;
  while (at < args.size()) {
    const std::size_t end = std::min(args.find(' ', at), args.size());
    if (end > at) exec += ' ' + desktop_exec_argument(args.substr(at, end - at));
    at = end + 1;
  }
  std::string text = "[Desktop Entry]\n";
  text += "Type=Application\n";
  text += std::string("Name=") + AUTOSTART_NAME + "\n";
  text += "Exec=" + exec + "\n";
  text += "Terminal=false\n";
  // GNOME's own switch for the entry reads and writes this key.
  text += "X-GNOME-Autostart-enabled=true\n";
  return text;
}

}  // namespace kaldo
