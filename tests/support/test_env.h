// Environment variables, scratch folders and whole files for tests, on POSIX
// and Windows.
#pragma once

#include <stdlib.h>
#include <time.h>

#include <filesystem>
#include <fstream>
#include <iterator>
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

#ifndef _WIN32
// The process's zone, set for the scope ("Europe/Warsaw") and put back after.
// Zone names in TZ are a POSIX C library feature.
class ScopedTimeZone {
 public:
  explicit ScopedTimeZone(const char* zone) {
    tz_.set(zone);
    ::tzset();
  }

 private:
  // Members end in reverse order: TZ is put back first, then read again.
  struct Reread {
    ~Reread() { ::tzset(); }
  } reread_;
  ScopedEnv tz_{"TZ"};
};
#endif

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

// A new folder from make_temp_dir, removed with its contents afterwards.
class TempDir {
 public:
  explicit TempDir(const std::string& prefix = "kaldo_test_") : path_(make_temp_dir(prefix)) {}
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

inline std::string read_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Replaces the file's content, making its folder first when needed.
inline void write_bytes(const std::filesystem::path& path, const std::string& bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

}  // namespace kaldo::testing
