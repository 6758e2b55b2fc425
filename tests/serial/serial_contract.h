// What every SerialPort realisation does alike (reads, writes, purge, close),
// over a line whose far end the test plays. A realisation's test file
// describes its line and instantiates the suite once:
//   INSTANTIATE_TYPED_TEST_SUITE_P(PosixSerial, SerialContract, PtyLine);
// SerialLineTest<Line> is also the fixture for that realisation's own tests.
//
// Timing bounds are loose on purpose: the machine may be busy. Lower bounds
// follow from the port's own waits, upper bounds only tell a time-out from a
// hang.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "serial/serial_port.h"

namespace kaldo::test {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using Bytes = std::vector<std::uint8_t>;

// Bytes that a cooked or flow-controlled line would change or swallow:
// NUL, LF, CR, XON, XOFF, ^C, ^D, ^Z, DEL, 0xFF.
inline const Bytes RAW = {0x00, 0x0A, 0x0D, 0x11, 0x13, 0x03, 0x04,
                          0x1A, 0x7F, 0xFF, 'K',  '8',  0x00};

inline std::chrono::milliseconds since(Clock::time_point t) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t);
}

// A port under test joined to a far end that plays the instrument.
template <class Line>
concept SerialLine = requires(Line line, const Line& seen, const typename Line::Port& port,
                              std::span<const std::uint8_t> bytes) {
  // Why the line cannot be had here (the tests are then skipped), or nullopt.
  { Line::unavailable() } -> std::same_as<std::optional<std::string>>;
  // How much earlier than asked a read time-out may end (the system's tick).
  { Line::TIMEOUT_SLACK } -> std::convertible_to<std::chrono::milliseconds>;
  // The port under test, with its read time-out.
  { line.open(1000) } -> std::same_as<std::unique_ptr<typename Line::Port>>;
  // From the far end: all of it; one attempt that may take only part.
  line.send(bytes);
  line.try_send(bytes);
  // What reached the far end: up to `count` bytes within the time given.
  { line.receive(std::size_t{1}, 1ms) } -> std::same_as<Bytes>;
  // Bytes waiting in the port's input buffer.
  { seen.pending_input(port) } -> std::same_as<int>;
};

template <SerialLine Line>
class SerialLineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const auto why = Line::unavailable()) GTEST_SKIP() << *why;
    line_.emplace();
  }

  Line& line() { return *line_; }
  std::unique_ptr<typename Line::Port> open(int read_timeout_ms = 1000) {
    return line_->open(read_timeout_ms);
  }

  // Waits until `port` holds `count` received bytes, so that a test does not
  // race the line's delivery.
  void wait_pending(const typename Line::Port& port, int count) {
    const auto start = Clock::now();
    while (line_->pending_input(port) < count && since(start) < 3s) {
      std::this_thread::sleep_for(1ms);
    }
    ASSERT_EQ(line_->pending_input(port), count);
  }

 private:
  std::optional<Line> line_;
};

template <class Line>
using SerialContract = SerialLineTest<Line>;
TYPED_TEST_SUITE_P(SerialContract);

TYPED_TEST_P(SerialContract, WriteSendsEveryByteUnchanged) {
  const auto port = this->open();
  EXPECT_EQ(port->write({}), 0u);
  EXPECT_EQ(port->write(RAW), RAW.size());
  EXPECT_EQ(this->line().receive(RAW.size() + 1, 500ms), RAW);
}

TYPED_TEST_P(SerialContract, ReadReturnsABurstOnceTheLineIsQuiet) {
  const auto port = this->open(2000);
  Clock::time_point sent;
  std::thread instrument([&] {
    std::this_thread::sleep_for(30ms);
    sent = Clock::now();
    this->line().send(RAW);
  });
  const auto start = Clock::now();
  const Bytes got = port->read();
  const auto end = Clock::now();
  instrument.join();

  EXPECT_EQ(got, RAW);
  EXPECT_GE(end - sent, 19ms) << "returned before the line was quiet for 20 ms";
  EXPECT_LT(end - start, 1500ms) << "waited for the time-out instead of the gap";
}

TYPED_TEST_P(SerialContract, ReadWithNothingReturnsEmptyAfterTheTimeout) {
  // 0 or less counts as 1 ms.
  for (const int timeout_ms : {70, 150, 0, -5}) {
    const auto at_least =
        std::chrono::milliseconds(std::max(timeout_ms, 1)) - TypeParam::TIMEOUT_SLACK;
    const auto port = this->open(timeout_ms);
    const auto start = Clock::now();
    EXPECT_TRUE(port->read().empty()) << timeout_ms;
    const auto took = since(start);
    EXPECT_GE(took, at_least) << timeout_ms;
    EXPECT_LT(took, at_least + 1000ms) << timeout_ms;
  }
}

TYPED_TEST_P(SerialContract, ReadStopsAtSizeAndKeepsTheRest) {
  const auto port = this->open(5000);
  Bytes sent(20);
  for (std::size_t i = 0; i < sent.size(); ++i) sent[i] = static_cast<std::uint8_t>(i);
  this->line().send(sent);
  this->wait_pending(*port, 20);

  const auto start = Clock::now();
  EXPECT_EQ(port->read(5), Bytes(sent.begin(), sent.begin() + 5));
  EXPECT_LT(since(start), 2500ms);
  EXPECT_EQ(port->read(), Bytes(sent.begin() + 5, sent.end()));
  EXPECT_TRUE(port->read(0).empty());
}

TYPED_TEST_P(SerialContract, AnEndlessBurstIsCutAtTheTimeout) {
  const auto port = this->open(100);
  // A byte every millisecond or so for 3 s: never quiet for 20 ms.
  std::atomic<bool> stop{false};
  std::thread instrument([&] {
    const Bytes byte{0x55};
    const auto start = Clock::now();
    while (!stop && since(start) < 3s) {
      this->line().try_send(byte);
      std::this_thread::sleep_for(1ms);
    }
  });
  const auto start = Clock::now();
  const Bytes got = port->read(1 << 20);
  const auto took = since(start);
  stop = true;
  instrument.join();

  EXPECT_FALSE(got.empty());
  EXPECT_LT(took, 1500ms) << "a steady stream kept the read going past its time-out";
}

TYPED_TEST_P(SerialContract, PurgeDiscardsPendingInput) {
  const auto port = this->open(100);
  this->line().send(RAW);
  this->wait_pending(*port, static_cast<int>(RAW.size()));
  port->purge();
  EXPECT_EQ(this->line().pending_input(*port), 0);
  EXPECT_TRUE(port->read().empty());
}

TYPED_TEST_P(SerialContract, AClosedPortRefusesReadAndWrite) {
  const auto port = this->open();
  port->close();
  port->close();
  port->purge();
  EXPECT_FALSE(port->is_open());
  if constexpr (requires { port->handle(); }) {
    EXPECT_FALSE(port->handle());
  }
  const auto expect_closed = [](auto&& call) {
    try {
      call();
      ADD_FAILURE() << "no error";
    } catch (const SerialError& e) {
      EXPECT_STREQ(e.what(), "Port zamknięty");
      EXPECT_FALSE(e.errno_code());
      EXPECT_FALSE(e.win32_code());
    }
  };
  expect_closed([&] { port->read(); });
  expect_closed([&] { port->write(RAW); });
  expect_closed([&] { port->write({}); });
}

REGISTER_TYPED_TEST_SUITE_P(SerialContract, WriteSendsEveryByteUnchanged,
                            ReadReturnsABurstOnceTheLineIsQuiet,
                            ReadWithNothingReturnsEmptyAfterTheTimeout,
                            ReadStopsAtSizeAndKeepsTheRest, AnEndlessBurstIsCutAtTheTimeout,
                            PurgeDiscardsPendingInput, AClosedPortRefusesReadAndWrite);

}  // namespace kaldo::test
