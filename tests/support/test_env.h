// Environment variables and scratch folders for tests, on POSIX and Windows.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <system_error>

#ifdef _WIN32
#include "common/file_error.h"
#endif

namespace kaldo::testing {

// Sets (or, with nullopt, removes) a variable of this process. The Windows
// C runtime cannot hold an empty value: setting "" removes the variable.
inline void set_env(const std::string& name, const std::optional<std::string>& value) {
#ifdef _WIN32
  const std::wstring wide_name = path_from_utf8(name).wstring();
  const std::wstring wide_value = value ? path_from_utf8(*value).wstring() : std::wstring();
  ::_wputenv_s(wide_name.c_str(), wide_value.c_str());
#else
  if (value)
    ::setenv(name.c_str(), value->c_str(), 1);
  else
    ::unsetenv(name.c_str());
#endif
}

inline std::optional<std::string> get_env(const std::string& name) {
#ifdef _WIN32
  const wchar_t* v = ::_wgetenv(path_from_utf8(name).wstring().c_str());
  if (v == nullptr) return std::nullopt;
  return path_to_utf8(std::filesystem::path(std::wstring(v)));
#else
  const char* v = std::getenv(name.c_str());
  if (v == nullptr) return std::nullopt;
  return std::string(v);
#endif
}

// One environment variable, put back as it was on destruction.
class ScopedEnv {
 public:
  explicit ScopedEnv(std::string name) : name_(std::move(name)), old_(get_env(name_)) {}
  ~ScopedEnv() { set(old_); }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

  void set(const std::optional<std::string>& value) const { set_env(name_, value); }

 private:
  std::string name_;
  std::optional<std::string> old_;
};

// A new, empty folder "<prefix><random>" in the system's temporary folder.
inline std::filesystem::path make_temp_dir(const std::string& prefix) {
  static std::mt19937_64 random{std::random_device{}()};
  const std::filesystem::path base = std::filesystem::temp_directory_path();
  for (;;) {
    const std::filesystem::path dir = base / (prefix + std::to_string(random()));
    // create_directory is false when the folder exists already: try another name.
    if (std::filesystem::create_directory(dir)) return dir;
  }
}

}  // namespace kaldo::testing
