// A serial port on a POSIX system (Linux): a tty device opened with termios at
// 8N1, raw, no flow control, DTR and RTS low, held exclusively. A read looks
// for further bytes in steps of 10 ms rather than waking for each byte, so the
// quiet gap that ends it is counted from when a step found the last byte: the
// read ends up to a step later than the gap, never sooner.
#pragma once

#include <cstddef>
#include <string>

#include "serial/serial_port.h"

namespace kaldo {

class PosixSerial final : public SerialPort {
 public:
  // `port` is the device path as it stands ("/dev/ttyUSB0", a link made by
  // socat, a pseudo-terminal). Refuses a system console.
  explicit PosixSerial(std::string port, int baudrate = DEFAULT_BAUDRATE,
                       int read_timeout_ms = DEFAULT_READ_TIMEOUT_MS);
  ~PosixSerial() override;

  const std::string& port() const noexcept override { return port_; }
  bool is_open() const noexcept override { return fd_ >= 0; }
  void purge() noexcept override;
  std::size_t write(std::span<const std::uint8_t> data) override;
  std::vector<std::uint8_t> read(std::size_t size = READ_SIZE) override;
  void close() noexcept override;

 private:
  void configure(int baudrate);

  std::string port_;
  int fd_ = -1;
  int read_timeout_ms_;
  // Bytes the line carries in one read step (ten bits a byte): a read that
  // misses no more than these waits for each of them instead of stepping.
  std::size_t tail_bytes_;
};

}  // namespace kaldo
