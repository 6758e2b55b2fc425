// Writing settings.json: the exact text, then a synced temporary file
// renamed over the old one, so that no reader ever sees half a file.
#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <system_error>

#include "common/file_error.h"
#include "i18n/i18n.h"
#include "settings/number_text.h"
#include "settings/settings.h"
#include "settings/settings_hooks.h"

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace kaldo {

namespace settings_detail {
void (*before_rename)() = nullptr;
}  // namespace settings_detail

namespace {

namespace fs = std::filesystem;
using ordered_json = nlohmann::ordered_json;

constexpr std::string_view NEWLINE = "\r\n";

// Two spaces per level, one member or element per line, ": " after keys,
// raw UTF-8 in strings, numbers in their shortest exact form.
void write_value(const ordered_json& v, int depth, std::string& out) {
  const auto indent = [&out](int level) { out.append(static_cast<std::size_t>(2 * level), ' '); };
  switch (v.type()) {
    case ordered_json::value_t::object:
    case ordered_json::value_t::array: {
      const bool object = v.is_object();
      if (v.empty()) {
        out += object ? "{}" : "[]";
        return;
      }
      out += object ? '{' : '[';
      bool first = true;
      for (auto it = v.begin(); it != v.end(); ++it) {
        if (!first) out += ',';
        first = false;
        out += NEWLINE;
        indent(depth + 1);
        if (object) {
          out += ordered_json(it.key()).dump();
          out += ": ";
        }
        write_value(*it, depth + 1, out);
      }
      out += NEWLINE;
      indent(depth);
      out += object ? '}' : ']';
      return;
    }
    case ordered_json::value_t::number_float:
      out += settings_detail::double_text(v.get<double>());
      return;
    default:
      // Strings (escaping only quote, backslash and control characters),
      // integers, booleans and null as nlohmann writes them.
      out += v.dump(-1, ' ', false);
      return;
  }
}

[[noreturn]] void throw_invalid(std::errc code, const fs::path& file) {
  throw FileError(std::make_error_code(code), file);
}

std::string settings_text(const AppSettings& s, const fs::path& file) {
  ordered_json alarms = ordered_json::array();
  for (const AlarmSetting& a : s.alarms) {
    // JSON has no NaN or infinity; refuse rather than write a file that
    // would not load back.
    if (!std::isfinite(a.low) || !std::isfinite(a.high))
      throw_invalid(std::errc::invalid_argument, file);
    alarms.push_back({{"low_enabled", a.low_enabled},
                      {"low", a.low},
                      {"high_enabled", a.high_enabled},
                      {"high", a.high}});
  }
  ordered_json doc = ordered_json::object();
  doc["data_dir"] = s.data_dir;
  doc["interval_seconds"] = s.interval_seconds;
  doc["language"] = normalize_language(s.language);
  doc["alarm_sound"] = s.alarm_sound;
  doc["alarms"] = std::move(alarms);

  std::string out;
  try {
    write_value(doc, 0, out);
  } catch (const nlohmann::json::type_error&) {
    // A folder text that is not UTF-8.
    throw_invalid(std::errc::illegal_byte_sequence, file);
  }
  return out;
}

#ifdef _WIN32

FileError last_error(const fs::path& path) {
  return FileError(std::error_code(static_cast<int>(GetLastError()), std::system_category()), path);
}

void write_synced(const fs::path& tmp, std::string_view bytes) {
  HANDLE h = CreateFileW(tmp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) throw last_error(tmp);
  while (!bytes.empty()) {
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 20));
    DWORD written = 0;
    if (!WriteFile(h, bytes.data(), chunk, &written, nullptr)) {
      const FileError error = last_error(tmp);
      CloseHandle(h);
      throw error;
    }
    bytes.remove_prefix(written);
  }
  if (!FlushFileBuffers(h)) {
    const FileError error = last_error(tmp);
    CloseHandle(h);
    throw error;
  }
  if (!CloseHandle(h)) throw last_error(tmp);
}

void replace_file(const fs::path& tmp, const fs::path& file) {
  if (!MoveFileExW(tmp.c_str(), file.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    throw last_error(file);
}

#else

FileError errno_error(int code, const fs::path& path) {
  return FileError(std::error_code(code, std::generic_category()), path);
}

void write_synced(const fs::path& tmp, std::string_view bytes) {
  const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) throw errno_error(errno, tmp);
  const auto fail = [&](int code) {
    ::close(fd);
    return errno_error(code, tmp);
  };
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      throw fail(errno);
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  if (::fsync(fd) != 0) throw fail(errno);
  if (::close(fd) != 0) throw errno_error(errno, tmp);
}

void replace_file(const fs::path& tmp, const fs::path& file) {
  if (::rename(tmp.c_str(), file.c_str()) != 0) throw errno_error(errno, file);
  // Make the rename itself durable. A folder that cannot be opened for this
  // or does not support syncing still holds the new file.
  const fs::path folder = file.parent_path();
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return;
  if (::fsync(dir) != 0 && errno != EINVAL && errno != ENOTSUP) {
    const int code = errno;
    ::close(dir);
    throw errno_error(code, folder);
  }
  ::close(dir);
}

#endif

}  // namespace

void save_settings(const AppSettings& settings) {
  const fs::path file = settings_file();
  const std::string text = settings_text(settings, file);

  const fs::path folder = file.parent_path();
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) throw FileError(ec, folder);

  fs::path tmp = file;
  tmp.replace_extension(".tmp");
  write_synced(tmp, text);
  if (settings_detail::before_rename != nullptr) settings_detail::before_rename();
  replace_file(tmp, file);
}

}  // namespace kaldo
