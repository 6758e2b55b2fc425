#include "serial/ports_linux.h"

#include <sys/stat.h>
#include <sys/types.h>
#ifdef __linux__
#include <sys/sysmacros.h>  // makedev
#endif

#include <algorithm>
#include <array>
#include <charconv>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string_view>
#include <tuple>

#include "serial/serial_port.h"

namespace kaldo {

namespace fs = std::filesystem;

namespace {

struct Family {
  std::string_view prefix;
  int rank;
};
// USB adapters are where the instrument usually is; opening an rfcomm port
// may start a Bluetooth connection, so those come last.
constexpr std::array<Family, 5> FAMILIES{{
    {"ttyACM", 0},
    {"ttyUSB", 1},
    {"ttyAMA", 2},
    {"ttyS", 3},
    {"rfcomm", 4},
}};
constexpr int TTY_S_RANK = 3;

struct PortName {
  int rank = 0;
  std::string number;  // without leading zeros
};

std::optional<PortName> parse_port_name(std::string_view name) {
  const std::size_t pos = name.find_first_of("0123456789");
  if (pos == std::string_view::npos || pos == 0) return std::nullopt;
  const std::string_view digits = name.substr(pos);
  if (digits.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
  for (const Family& family : FAMILIES) {
    if (name.substr(0, pos) == family.prefix) {
      const std::size_t first = std::min(digits.find_first_not_of('0'), digits.size() - 1);
      return PortName{family.rank, std::string(digits.substr(first))};
    }
  }
  return std::nullopt;
}

// A small text file of /sys or /proc; empty when it cannot be read.
std::string read_text(const fs::path& path) {
  std::ifstream in(path);
  std::ostringstream text;
  if (in) text << in.rdbuf();
  return text.str();
}

std::string_view trim(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  const std::size_t last = text.find_last_not_of(" \t\r\n");
  return text.substr(first, last - first + 1);
}

std::optional<long> parse_long(std::string_view text) {
  text = trim(text);
  long value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// "4:64" as in /proc/consoles and /sys/class/tty/<name>/dev.
std::optional<dev_t> parse_device_number(std::string_view text) {
  text = trim(text);
  const std::size_t colon = text.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  const auto major_part = parse_long(text.substr(0, colon));
  const auto minor_part = parse_long(text.substr(colon + 1));
  if (!major_part || !minor_part || *major_part < 0 || *minor_part < 0) return std::nullopt;
  return makedev(static_cast<unsigned>(*major_part), static_cast<unsigned>(*minor_part));
}

bool is_plain_name(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos;
}

struct Consoles {
  std::set<std::string, std::less<>> names;
  std::set<dev_t> devices;
};

Consoles read_consoles(const TtyRoots& roots) {
  Consoles consoles;
  consoles.devices.insert(makedev(5, 1));  // /dev/console itself
  const fs::path tty_class = roots.sys / "class" / "tty";

  std::istringstream active(read_text(tty_class / "console" / "active"));
  for (std::string name; active >> name;) {
    if (!is_plain_name(name)) continue;
    consoles.names.insert(name);
    if (const auto device = parse_device_number(read_text(tty_class / name / "dev"))) {
      consoles.devices.insert(*device);
    }
  }

  // "ttyS0                -W- (EC  p a)    4:64": the name first, the number last.
  std::istringstream lines(read_text(roots.proc / "consoles"));
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::string name, word, last;
    if (!(words >> name)) continue;
    consoles.names.insert(name);
    while (words >> word) last = word;
    if (const auto device = parse_device_number(last)) consoles.devices.insert(*device);
  }
  return consoles;
}

bool is_console(const fs::path& entry, const fs::path& target, const struct stat& target_stat,
                const Consoles& consoles) {
  if (consoles.names.contains(entry.filename().string()) ||
      consoles.names.contains(target.filename().string())) {
    return true;
  }
  return S_ISCHR(target_stat.st_mode) && consoles.devices.contains(target_stat.st_rdev);
}

// ttyS0..ttyS3 exist on most PCs whether or not a UART answers at their
// address; the serial core reports those as type 0 (PORT_UNKNOWN).
bool has_uart(const fs::path& tty_dir) {
  std::error_code ec;
  if (!fs::exists(tty_dir / "device", ec)) return false;
  const auto type = parse_long(read_text(tty_dir / "type"));
  return type && *type != 0;
}

}  // namespace

std::vector<std::string> list_tty_ports(const TtyRoots& roots) {
  const Consoles consoles = read_consoles(roots);
  const fs::path tty_class = roots.sys / "class" / "tty";

  struct Found {
    std::tuple<int, std::size_t, std::string, std::string> key;
    std::string path;
    fs::path target;
  };
  std::vector<Found> found;

  std::error_code ec;
  for (fs::directory_iterator it(roots.dev, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path& entry = it->path();
    const std::string name = entry.filename().string();
    const auto parsed = parse_port_name(name);
    if (!parsed) continue;

    std::error_code target_ec;
    const fs::path target = fs::canonical(entry, target_ec);
    if (target_ec) continue;  // a dangling link
    struct stat target_stat {};
    if (::stat(target.c_str(), &target_stat) != 0 || S_ISDIR(target_stat.st_mode)) continue;

    const std::string target_name = target.filename().string();
    std::error_code sys_ec;
    if (!S_ISCHR(target_stat.st_mode) && !fs::exists(tty_class / target_name, sys_ec)) continue;
    const auto target_parsed = parse_port_name(target_name);
    if (target_parsed && target_parsed->rank == TTY_S_RANK && !has_uart(tty_class / target_name)) {
      continue;
    }
    if (is_console(entry, target, target_stat, consoles)) continue;

    found.push_back(
        {{parsed->rank, parsed->number.size(), parsed->number, name}, entry.string(), target});
  }

  std::ranges::sort(found, {}, &Found::key);
  std::vector<std::string> ports;
  std::set<fs::path> targets;
  for (Found& port : found) {
    if (targets.insert(port.target).second) ports.push_back(std::move(port.path));
  }
  return ports;
}

bool is_system_console(const fs::path& path, const TtyRoots& roots) {
  const Consoles consoles = read_consoles(roots);
  std::error_code ec;
  fs::path target = fs::canonical(path, ec);
  if (ec) target = path;
  struct stat target_stat {};
  if (::stat(target.c_str(), &target_stat) != 0) target_stat = {};
  return is_console(path, target, target_stat, consoles);
}

std::vector<std::string> list_com_ports() {
  try {
    return list_tty_ports();
  } catch (...) {
    return {};  // only an allocation could throw here
  }
}

}  // namespace kaldo
