/*
 * Asks the system for the computer's name and falls back to "?".
 */
#include "notify/host_name.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace kaldo {

std::string host_name() {
#ifdef _WIN32
  wchar_t name[256];
  DWORD size = 256;
  if (!GetComputerNameExW(ComputerNameDnsHostname, name, &size) || size == 0) {
    // The failed call may have changed size, so it is set again.
    size = 256;
    if (!GetComputerNameW(name, &size)) return "?";
  }
  const int n =
      WideCharToMultiByte(CP_UTF8, 0, name, static_cast<int>(size), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, name, static_cast<int>(size), out.data(), n, nullptr, nullptr);
  return out.empty() ? "?" : out;
#else
  char name[256] = {};
  // The last byte is held back, so the name stays terminated even if cut.
  if (gethostname(name, sizeof name - 1) != 0 || name[0] == '\0') return "?";
  return name;
#endif
}

}  // namespace kaldo
