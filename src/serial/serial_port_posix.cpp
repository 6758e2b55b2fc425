#include "serial/serial_port_posix.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <optional>
#include <thread>

#include "serial/ports_linux.h"

namespace kaldo {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

std::optional<speed_t> speed_of(int baudrate) {
  struct Speed {
    int baudrate;
    speed_t speed;
  };
  static constexpr Speed SPEEDS[] = {
      {300, B300},       {600, B600},       {1200, B1200},     {2400, B2400},
      {4800, B4800},     {9600, B9600},     {19200, B19200},   {38400, B38400},
      {57600, B57600},   {115200, B115200}, {230400, B230400},
#ifdef B460800
      {460800, B460800},
#endif
#ifdef B921600
      {921600, B921600},
#endif
  };
  for (const Speed& s : SPEEDS) {
    if (s.baudrate == baudrate) return s.speed;
  }
  return std::nullopt;
}

// How often a read in progress looks for further bytes: a wake-up per step
// instead of per byte. The gap that ends a read is seen at most this late.
constexpr milliseconds READ_STEP{10};

// When a read that last found bytes at `seen` looks again: a step from now,
// or when the line has been quiet long enough, or at the time-out.
Clock::time_point next_step(Clock::time_point now, Clock::time_point seen,
                            Clock::time_point deadline) {
  const auto quiet = seen + milliseconds(READ_INTERVAL_MS);
  // Bytes found by a look after a step would put the gap's end past the
  // time-out, so that look could not end the read any sooner: skip it.
  if (now + READ_STEP + milliseconds(READ_INTERVAL_MS) >= deadline) {
    return std::min(quiet, deadline);
  }
  return std::min(quiet, now + READ_STEP);
}

// Milliseconds for poll(), rounded up so that it never wakes before `until`.
int poll_ms(Clock::time_point until) {
  const auto left = std::chrono::ceil<milliseconds>(until - Clock::now()).count();
  return static_cast<int>(std::clamp<long long>(left, 0, 60'000));
}

}  // namespace

PosixSerial::PosixSerial(std::string port, int baudrate, int read_timeout_ms)
    : port_(std::move(port)),
      read_timeout_ms_(std::max(1, read_timeout_ms)),
      tail_bytes_(static_cast<std::size_t>(READ_STEP.count()) * std::max(0, baudrate) / 10'000) {
  const std::string open_text = "Nie można otworzyć " + port_;
  // Our bytes and line settings would garble the kernel's console.
  if (is_system_console(port_)) throw SerialError::from_errno(open_text, EBUSY);

  // O_NONBLOCK: do not wait for a carrier; reads and writes wait in poll().
  fd_ = ::open(port_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd_ < 0) throw SerialError::from_errno(open_text, errno);
  try {
    // TIOCEXCL does not stop root; the lock stops every other process that
    // locks too (and a second open of ours). Both say "busy".
    if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
      const int error = errno;
      // The line is another's: no flush and no TIOCNXCL on the way out, which
      // would drop the holder's unsent bytes and its exclusive mode.
      (void)::close(fd_);
      fd_ = -1;
      throw SerialError::from_errno(open_text, error == EWOULDBLOCK ? EBUSY : error);
    }
    if (::ioctl(fd_, TIOCEXCL) != 0) throw SerialError::from_errno(open_text, errno);
    configure(baudrate);
    purge();
  } catch (...) {
    close();
    throw;
  }
}

PosixSerial::~PosixSerial() { close(); }

void PosixSerial::configure(int baudrate) {
  termios tio{};
  if (::tcgetattr(fd_, &tio) != 0) throw SerialError::from_errno("tcgetattr", errno);

  ::cfmakeraw(&tio);
  tio.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY | INPCK);
  tio.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
  tio.c_cflag |= CS8 | CREAD | CLOCAL;
  // Timing is done with poll(): VTIME counts tenths of a second.
  tio.c_cc[VMIN] = 0;
  tio.c_cc[VTIME] = 0;

  const auto speed = speed_of(baudrate);
  if (!speed) throw SerialError::from_errno("tcsetattr", EINVAL);
  if (::cfsetispeed(&tio, *speed) != 0 || ::cfsetospeed(&tio, *speed) != 0 ||
      ::tcsetattr(fd_, TCSANOW, &tio) != 0) {
    throw SerialError::from_errno("tcsetattr", errno);
  }

  // The kernel raises DTR and RTS on open; drop them. A pseudo-terminal has
  // no modem lines and refuses, which is fine.
  int lines = TIOCM_DTR | TIOCM_RTS;
  (void)::ioctl(fd_, TIOCMBIC, &lines);
}

void PosixSerial::purge() noexcept {
  if (fd_ >= 0) (void)::tcflush(fd_, TCIOFLUSH);
}

std::size_t PosixSerial::write(std::span<const std::uint8_t> data) {
  if (fd_ < 0) throw SerialError(PORT_CLOSED_TEXT);
  if (data.empty()) return 0;

  const auto deadline = Clock::now() + milliseconds(WRITE_TIMEOUT_MS);
  std::size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = ::write(fd_, data.data() + done, data.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // Like a Win32 write time-out: the count so far, no error.
      if (Clock::now() >= deadline) break;
      pollfd p{fd_, POLLOUT, 0};
      const int r = ::poll(&p, 1, poll_ms(deadline));
      if (r < 0 && errno != EINTR) throw SerialError::from_errno("write " + port_, errno);
      if (r > 0 && (p.revents & (POLLERR | POLLHUP | POLLNVAL)) && !(p.revents & POLLOUT)) {
        throw SerialError::from_errno("write " + port_, EIO);
      }
      continue;
    }
    throw SerialError::from_errno("write " + port_, n == 0 ? EIO : errno);
  }
  return done;
}

// The tty layer wakes a reader blocked in poll() for every byte that arrives
// (whatever VMIN says): at 9600 baud a wake-up a millisecond. So a read blocks
// in poll() only where a byte is news: the first one, and the last few that
// fill `size`. In between it sleeps a step at a time and then takes what has
// come; bytes count as arrived when a step finds them, never earlier, so the
// quiet gap is never cut short, only overrun by less than a step.
std::vector<std::uint8_t> PosixSerial::read(std::size_t size) {
  if (fd_ < 0) throw SerialError(PORT_CLOSED_TEXT);
  std::vector<std::uint8_t> buffer(size);
  std::size_t got = 0;

  const auto deadline = Clock::now() + milliseconds(read_timeout_ms_);
  std::optional<Clock::time_point> seen;  // when the latest bytes were found
  while (got < size) {
    const auto now = Clock::now();
    const auto until = seen ? std::min(deadline, *seen + milliseconds(READ_INTERVAL_MS)) : deadline;
    if (now >= until) break;
    // After a step, poll() only looks: it does not wait.
    int wait_ms = 0;
    if (!seen || size - got <= tail_bytes_) {
      wait_ms = poll_ms(until);
    } else {
      std::this_thread::sleep_until(next_step(now, *seen, deadline));
    }
    pollfd p{fd_, POLLIN, 0};
    const int r = ::poll(&p, 1, wait_ms);
    if (r == 0 || (r < 0 && errno == EINTR)) continue;

    int error = 0;
    if (r < 0) {
      error = errno;
    } else {
      const ssize_t n = ::read(fd_, buffer.data() + got, size - got);
      if (n > 0) {
        got += static_cast<std::size_t>(n);
        seen = Clock::now();
        continue;
      }
      if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) &&
          !(p.revents & (POLLERR | POLLHUP | POLLNVAL))) {
        continue;
      }
      // 0 is end of file: the line was hung up (an adapter unplugged).
      const bool real_error = n < 0 && errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK;
      error = real_error ? errno : EIO;
    }
    // Hand over what already arrived; the next read reports the failure.
    if (got > 0) break;
    throw SerialError::from_errno("read " + port_, error);
  }
  buffer.resize(got);
  return buffer;
}

void PosixSerial::close() noexcept {
  if (fd_ < 0) return;
  // Unsent output behind a dead line could hold close() for the driver's
  // closing wait (30 s by default).
  (void)::tcflush(fd_, TCOFLUSH);
  (void)::ioctl(fd_, TIOCNXCL);
  (void)::close(fd_);  // also releases the lock
  fd_ = -1;
}

std::unique_ptr<SerialPort> open_serial_port(const std::string& name, int baudrate,
                                             int read_timeout_ms) {
  return std::make_unique<PosixSerial>(name, baudrate, read_timeout_ms);
}

}  // namespace kaldo
