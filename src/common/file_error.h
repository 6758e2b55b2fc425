// Errors of the file system, carrying the system's own message text.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

namespace kaldo {

// what() is the system's message, then ": " and the path when one is known,
// for example "Permission denied: /data/KALDO8_2026-01-31.csv". The window
// shows it after its own "Save error: " prefix.
class FileError : public std::runtime_error {
 public:
  FileError(std::error_code code, const std::filesystem::path& path);
  FileError(std::error_code code, const std::string& message);
  // From errno right after a failed C or POSIX call.
  static FileError from_errno(const std::filesystem::path& path);
  // From a filesystem_error, keeping its code and first path.
  static FileError from(const std::filesystem::filesystem_error& e);

  const std::error_code& code() const noexcept { return code_; }

 private:
  std::error_code code_;
};

// Paths hold UTF-8 text in settings and labels; these keep Windows from
// taking them for its ANSI code page.
std::filesystem::path path_from_utf8(const std::string& text);
std::string path_to_utf8(const std::filesystem::path& path);

// The system's message for an error code, in UTF-8, without trailing
// punctuation or line ends ("No space left on device").
std::string system_message(const std::error_code& code);

}  // namespace kaldo
