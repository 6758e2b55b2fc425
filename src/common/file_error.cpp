#include "common/file_error.h"

#include <cerrno>

#ifdef _WIN32
#include <windows.h>
#endif

namespace kaldo {

namespace {
std::string with_path(const std::error_code& code, const std::filesystem::path& path) {
  std::string msg = system_message(code);
  if (!path.empty()) msg += ": " + path_to_utf8(path);
  return msg;
}
}  // namespace

FileError::FileError(std::error_code code, const std::filesystem::path& path)
    : std::runtime_error(with_path(code, path)), code_(code) {}

FileError::FileError(std::error_code code, const std::string& message)
    : std::runtime_error(message), code_(code) {}

FileError FileError::from_errno(const std::filesystem::path& path) {
  return FileError(std::error_code(errno, std::generic_category()), path);
}

FileError FileError::from(const std::filesystem::filesystem_error& e) {
  return FileError(e.code(), e.path1());
}

std::filesystem::path path_from_utf8(const std::string& text) {
  return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

std::string path_to_utf8(const std::filesystem::path& path) {
  const std::u8string s = path.u8string();
  return std::string(s.begin(), s.end());
}

std::string system_message(const std::error_code& code) {
  std::string msg;
#ifdef _WIN32
  if (code.category() == std::system_category()) {
    wchar_t* buf = nullptr;
    const DWORD n = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, static_cast<DWORD>(code.value()), 0, reinterpret_cast<wchar_t*>(&buf), 0, nullptr);
    if (n != 0 && buf != nullptr) {
      const int len =
          WideCharToMultiByte(CP_UTF8, 0, buf, static_cast<int>(n), nullptr, 0, nullptr, nullptr);
      msg.resize(static_cast<std::size_t>(len));
      WideCharToMultiByte(CP_UTF8, 0, buf, static_cast<int>(n), msg.data(), len, nullptr, nullptr);
      LocalFree(buf);
    }
  }
#endif
  if (msg.empty()) msg = code.message();
  while (!msg.empty() &&
         (msg.back() == '\n' || msg.back() == '\r' || msg.back() == '.' || msg.back() == ' '))
    msg.pop_back();
  return msg;
}

}  // namespace kaldo
