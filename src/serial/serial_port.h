// Serial port access: the port list and one open port at the instrument's line
// settings (8N1, no flow control, DTR and RTS off). Windows uses the Win32
// communications API (Win32Serial), other systems termios (PosixSerial); both
// behave the same through SerialPort. A port is used by one thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace kaldo {

inline constexpr int DEFAULT_BAUDRATE = 9600;
inline constexpr int DEFAULT_READ_TIMEOUT_MS = 80;
// A read returns once this long has passed after a byte without a further one.
inline constexpr int READ_INTERVAL_MS = 20;
// The longest a write may block.
inline constexpr int WRITE_TIMEOUT_MS = 1500;
inline constexpr std::size_t READ_SIZE = 512;
// What read and write of a closed port throw.
inline constexpr char PORT_CLOSED_TEXT[] = "Port zamknięty";

// Every failure of the serial layer. what() is a fixed Polish text; the
// system's error code rides along when a system call failed.
class SerialError : public std::runtime_error {
 public:
  explicit SerialError(const std::string& message,
                       std::optional<unsigned long> win32_code = std::nullopt,
                       std::optional<int> errno_code = std::nullopt);

  // "<prefix>: błąd Win32 <code>"
  static SerialError from_win32(const std::string& prefix, unsigned long code);
  // "<prefix>: błąd <errno> (<system message>)"
  static SerialError from_errno(const std::string& prefix, int code);

  const std::optional<unsigned long>& win32_code() const noexcept { return win32_code_; }
  const std::optional<int>& errno_code() const noexcept { return errno_code_; }

 private:
  std::optional<unsigned long> win32_code_;
  std::optional<int> errno_code_;
};

// One open port. Open from construction until close(); never reopened. The
// destructor closes it, so a port held in a scope (or a unique_ptr) is closed
// when the scope is left, also by an exception.
class SerialPort {
 public:
  virtual ~SerialPort() = default;
  SerialPort(const SerialPort&) = delete;
  SerialPort& operator=(const SerialPort&) = delete;

  // The name the port was opened with: "COM5" (upper-cased) on Windows, the
  // device path as given ("/dev/ttyUSB0") elsewhere.
  virtual const std::string& port() const noexcept = 0;
  virtual bool is_open() const noexcept = 0;
  // Aborts pending I/O and empties both driver buffers. Does nothing when closed.
  virtual void purge() noexcept = 0;
  // Sends the bytes, blocking at most WRITE_TIMEOUT_MS, and returns how many the
  // system took. Empty data returns 0 without a system call. Throws SerialError
  // ("Port zamknięty" when closed).
  virtual std::size_t write(std::span<const std::uint8_t> data) = 0;
  // Returns at most `size` received bytes, as soon as `size` have arrived, or
  // READ_INTERVAL_MS after a byte without a further one, or at the read
  // time-out counted from the call, whichever is first. Empty means nothing
  // arrived. Throws SerialError ("Port zamknięty" when closed).
  virtual std::vector<std::uint8_t> read(std::size_t size = READ_SIZE) = 0;
  // Idempotent; never fails.
  virtual void close() noexcept = 0;

 protected:
  SerialPort() = default;
};

// Opens `name` with this platform's realisation at `baudrate` 8N1 and the
// given read time-out (0 or less counts as 1 ms), then purges it. Throws
// SerialError; nothing stays open after a failure.
std::unique_ptr<SerialPort> open_serial_port(const std::string& name,
                                             int baudrate = DEFAULT_BAUDRATE,
                                             int read_timeout_ms = DEFAULT_READ_TIMEOUT_MS);

// The serial ports of this computer in the order to try them. Windows: the
// COM names of the registry's SERIALCOMM key. Linux: device paths under /dev
// (see list_tty_ports in ports_linux.h). Never fails; empty when nothing can be read.
std::vector<std::string> list_com_ports();

}  // namespace kaldo
