// A COM port through the Win32 communications API: synchronous I/O, the line
// settings and time-outs set once at open. Windows only.
#pragma once

#ifdef _WIN32

#include <optional>
#include <string>

#include "serial/serial_port.h"

namespace kaldo {

class Win32Serial final : public SerialPort {
 public:
  // Opens \\.\<PORT> (so COM10 and above work too) for exclusive use, with
  // the port name upper-cased.
  explicit Win32Serial(const std::string& port, int baudrate = DEFAULT_BAUDRATE,
                       int read_timeout_ms = DEFAULT_READ_TIMEOUT_MS);
  ~Win32Serial() override;

  const std::string& port() const noexcept override { return port_; }
  bool is_open() const noexcept override { return handle_.has_value(); }
  void purge() noexcept override;
  std::size_t write(std::span<const std::uint8_t> data) override;
  std::vector<std::uint8_t> read(std::size_t size = READ_SIZE) override;
  void close() noexcept override;
  // The Win32 HANDLE while the port is open, to look at its state.
  const std::optional<void*>& handle() const noexcept { return handle_; }

 private:
  void configure();
  // GetLastError(), to be taken right after the failed call.
  static unsigned long last_error() noexcept;

  std::string port_;
  std::optional<void*> handle_;  // a Win32 HANDLE
  unsigned long baudrate_;
  unsigned long read_timeout_ms_;
};

}  // namespace kaldo

#endif  // _WIN32
