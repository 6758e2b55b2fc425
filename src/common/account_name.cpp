#include "common/account_name.h"

#include <cstdlib>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <pwd.h>
#include <unistd.h>
#endif

namespace kaldo {

#ifndef _WIN32
namespace {

std::string environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::string(value) : std::string();
}

}  // namespace
#endif

std::string account_name() {
#ifdef _WIN32
  // The environment's text is in the ANSI code page; the wide one is not.
  if (const wchar_t* wide = _wgetenv(L"USERNAME"); wide && *wide) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    if (size > 1) {
      std::string text(static_cast<std::size_t>(size), '\0');
      WideCharToMultiByte(CP_UTF8, 0, wide, -1, text.data(), size, nullptr, nullptr);
      text.resize(static_cast<std::size_t>(size - 1));
      return text;
    }
  }
#else
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
      found->pw_name && *found->pw_name)
    return found->pw_name;
  for (const char* name : {"USER", "LOGNAME"}) {
    if (std::string value = environment(name); !value.empty()) return value;
  }
#endif
  return "?";
}

}  // namespace kaldo
