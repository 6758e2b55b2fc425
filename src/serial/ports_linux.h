// The serial ports of a Linux system, read from /dev, /sys and /proc without
// opening any device (a console could be disturbed by an open alone).
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace kaldo {

// Where the listing looks; tests point these at fake trees.
struct TtyRoots {
  std::filesystem::path dev{"/dev"};
  std::filesystem::path sys{"/sys"};
  std::filesystem::path proc{"/proc"};
};

// Paths (<dev>/<name>) of the entries of <dev> named ttyACM<n>, ttyUSB<n>,
// ttyAMA<n>, ttyS<n> or rfcomm<n>, symbolic links included, such that:
// - the entry (after following links) exists, is not a folder, and is a
//   character device or a tty the kernel knows (<sys>/class/tty/<name>);
// - a ttyS<n> device has a UART behind it: <sys>/class/tty/ttyS<n>/device
//   exists and its `type` is not 0 (the kernel makes ttyS0..ttyS3 even
//   without one);
// - it is not a system console (is_system_console).
// Order: USB adapters first, then on-board UARTs, then Bluetooth, i.e. by
// family ttyACM, ttyUSB, ttyAMA, ttyS, rfcomm, then by number (ttyUSB2 before
// ttyUSB10), then by name. Several links to one device list it once, under
// its first name in that order. Never fails: yields what it could read.
std::vector<std::string> list_tty_ports(const TtyRoots& roots = {});

// True when `path`, after following links, is a system console: its name
// appears in <sys>/class/tty/console/active or <proc>/consoles, or, for a
// character device, its device number is one of theirs or /dev/console's.
// Only looks at the file system; opens no device.
bool is_system_console(const std::filesystem::path& path, const TtyRoots& roots = {});

}  // namespace kaldo
