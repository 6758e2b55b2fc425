#include <system_error>

#include "common/file_error.h"
#include "serial/serial_port.h"

namespace kaldo {

SerialError::SerialError(const std::string& message, std::optional<unsigned long> win32_code,
                         std::optional<int> errno_code)
    : std::runtime_error(message), win32_code_(win32_code), errno_code_(errno_code) {}

SerialError SerialError::from_win32(const std::string& prefix, unsigned long code) {
  return SerialError(prefix + ": błąd Win32 " + std::to_string(code), code);
}

SerialError SerialError::from_errno(const std::string& prefix, int code) {
  const std::string text = system_message(std::error_code(code, std::generic_category()));
  return SerialError(prefix + ": błąd " + std::to_string(code) + " (" + text + ")", std::nullopt,
                     code);
}

}  // namespace kaldo
