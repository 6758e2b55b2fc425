#include "sim/simulator.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace kaldo::sim {

namespace {

using Clock = std::chrono::steady_clock;

[[noreturn]] void fail(const std::string& what) {
  throw std::runtime_error(what + ": " + std::strerror(errno));
}

// A 13-byte request on the wire.
constexpr std::size_t REQUEST_BYTES = 13;
// Give up on a write the host does not take within this time.
constexpr int WRITE_STALL_MS = 500;

double line_seconds(std::size_t bytes, int baud) {
  return baud > 0 ? static_cast<double>(bytes) * 10.0 / baud : 0.0;  // 8N1: ten bits a byte
}

}  // namespace

Simulator::Simulator(InstrumentState initial, PollAnswered on_poll_answered)
    : state_(std::move(initial)), on_poll_answered_(std::move(on_poll_answered)) {
  master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master_ < 0) fail("posix_openpt");
  try {
    if (::grantpt(master_) != 0 || ::unlockpt(master_) != 0) fail("grantpt");
    char name[128] = {};
    if (::ptsname_r(master_, name, sizeof name) != 0) fail("ptsname");
    path_ = name;
    slave_ = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave_ < 0) fail("open " + path_);
    termios tio{};
    if (::tcgetattr(slave_, &tio) == 0) {
      ::cfmakeraw(&tio);
      ::tcsetattr(slave_, TCSANOW, &tio);
    }
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
    if (::pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) fail("pipe");
    thread_ = std::thread([this] { serve(); });
  } catch (...) {
    if (slave_ >= 0) ::close(slave_);
    ::close(master_);
    for (int fd : wake_) {
      if (fd >= 0) ::close(fd);
    }
    throw;
  }
}

Simulator::~Simulator() {
  stop();
  ::close(wake_[0]);
  ::close(wake_[1]);
  ::close(slave_);
  ::close(master_);
}

void Simulator::stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  stop_cv_.notify_all();
  const char byte = 1;
  (void)!::write(wake_[1], &byte, 1);
  if (thread_.joinable()) thread_.join();
}

InstrumentState Simulator::state() const {
  std::lock_guard lock(mutex_);
  return state_;
}

void Simulator::set_state(InstrumentState state) {
  std::lock_guard lock(mutex_);
  state_ = std::move(state);
}

void Simulator::update(const std::function<void(InstrumentState&)>& change) {
  std::lock_guard lock(mutex_);
  change(state_);
}

CommandResult Simulator::command(std::string_view line) {
  std::lock_guard lock(mutex_);
  const auto first = line.find_first_not_of(" \t\r\n");
  const auto last = line.find_last_not_of(" \t\r\n");
  if (first != std::string_view::npos && line.substr(first, last - first + 1) == "counts")
    return {true, describe_counts(counts_)};
  return apply_command(state_, line);
}

Simulator::Counts Simulator::counts() const {
  std::lock_guard lock(mutex_);
  return counts_;
}

std::string Simulator::describe_counts(const Counts& c) {
  return "counts hello_requests=" + std::to_string(c.hello_requests) +
         " hello_answers=" + std::to_string(c.hello_answers) +
         " get_all_requests=" + std::to_string(c.get_all_requests) +
         " get_all_answers=" + std::to_string(c.get_all_answers);
}

std::vector<Simulator::Request> Simulator::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

bool Simulator::sleep_unless_stopped(double seconds) {
  std::unique_lock lock(mutex_);
  if (seconds > 0) {
    stop_cv_.wait_for(lock, std::chrono::duration<double>(seconds), [this] { return stopping_; });
  }
  return !stopping_;
}

void Simulator::serve() {
  FrameStreamDecoder decoder;
  std::uint8_t buffer[4096];
  while (true) {
    pollfd fds[2] = {{master_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
    const int r = ::poll(fds, 2, -1);
    if (r < 0 && errno != EINTR) return;
    if (fds[1].revents != 0) return;  // stop()
    if (fds[0].revents == 0) continue;
    const ssize_t n = ::read(master_, buffer, sizeof buffer);
    if (n <= 0) {
      // Not expected while we hold the slave open; do not spin on it.
      if (!sleep_unless_stopped(0.05)) return;
      continue;
    }
    for (const Frame& request : decoder.feed(std::span(buffer, static_cast<std::size_t>(n)))) {
      InstrumentState state;
      {
        std::lock_guard lock(mutex_);
        requests_.push_back({request.message_type, request.sequence});
        if (request.message_type == MSG_HELLO) ++counts_.hello_requests;
        if (request.message_type == MSG_GET_ALL) ++counts_.get_all_requests;
        state = state_;
      }
      // The state as the request arrived decides the whole answer.
      const bool sound = answer_is_sound(state, request.message_type);
      if (respond(request, state) && sound) {
        std::lock_guard lock(mutex_);
        if (request.message_type == MSG_HELLO) ++counts_.hello_answers;
        if (request.message_type == MSG_GET_ALL) {
          if (on_poll_answered_) on_poll_answered_(state);
          ++counts_.get_all_answers;
        }
      }
      if (!sleep_unless_stopped(0)) return;
    }
  }
}

bool Simulator::respond(const Frame& request, const InstrumentState& state) {
  const std::vector<Bytes> frames = answer(state, request);
  if (frames.empty()) return false;

  // A paced line delivers the request only after its last bit.
  if (!sleep_unless_stopped(line_seconds(REQUEST_BYTES, state.baud) +
                            state.faults.delay_ms / 1000.0))
    return false;

  Bytes wire;
  for (const Bytes& frame : frames) wire.insert(wire.end(), frame.begin(), frame.end());
  const std::size_t piece =
      state.faults.split > 0 ? static_cast<std::size_t>(state.faults.split) : wire.size();
  for (std::size_t at = 0; at < wire.size(); at += piece) {
    if (at > 0 && !sleep_unless_stopped(state.faults.split_gap_ms / 1000.0)) return false;
    const std::size_t size = std::min(piece, wire.size() - at);
    if (!write_paced(Bytes(wire.begin() + static_cast<std::ptrdiff_t>(at),
                           wire.begin() + static_cast<std::ptrdiff_t>(at + size)),
                     state.baud))
      return false;
  }
  return true;
}

bool Simulator::write_paced(const Bytes& bytes, int baud) {
  if (baud <= 0) return write_all(bytes);
  // Each byte leaves when a real line would have finished sending it.
  const auto start = Clock::now();
  const double byte_time = line_seconds(1, baud);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto due =
        start + std::chrono::duration_cast<Clock::duration>(
                    std::chrono::duration<double>(byte_time * static_cast<double>(i + 1)));
    {
      std::unique_lock lock(mutex_);
      if (stop_cv_.wait_until(lock, due, [this] { return stopping_; })) return false;
    }
    if (!write_all(std::span(bytes).subspan(i, 1))) return false;
  }
  return true;
}

bool Simulator::write_all(std::span<const std::uint8_t> bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(master_, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) {
      // Nobody reads the port: drop the rest rather than hang.
      pollfd p{master_, POLLOUT, 0};
      if (::poll(&p, 1, WRITE_STALL_MS) > 0) continue;
    }
    return false;
  }
  return true;
}

}  // namespace kaldo::sim
