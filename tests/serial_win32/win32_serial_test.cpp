// Win32Serial on a real COM port pair. Needs two ports joined like a
// null-modem cable, named in KALDO_TEST_COM_PAIR ("COM7,COM8"): the first is
// the port under test, the second plays the instrument. Under Wine,
// scripts/windows-check.sh maps them to two pseudo-terminals joined by
// kaldo_null_modem. Without the variable every test here is skipped.
//
// Timing bounds are loose on purpose: lower bounds follow from the port's own
// waits, upper bounds only tell a time-out from a hang.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include "serial_win32/win32_serial.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <thread>

namespace kaldo {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using Bytes = std::vector<std::uint8_t>;

// Bytes that a cooked or flow-controlled line would change or swallow:
// NUL, LF, CR, XON, XOFF, ^C, ^D, ^Z, DEL, 0xFF.
const Bytes RAW = {0x00, 0x0A, 0x0D, 0x11, 0x13, 0x03, 0x04, 0x1A, 0x7F, 0xFF, 'K', '8', 0x00};

std::chrono::milliseconds since(Clock::time_point t) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t);
}

// Wine's ntdll exports its version; Windows' does not.
bool running_on_wine() {
  const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

struct LinePair {
  std::string port;
  std::string instrument;
};

std::optional<LinePair> line_pair() {
  const char* value = std::getenv("KALDO_TEST_COM_PAIR");
  if (value == nullptr) return std::nullopt;
  const std::string text = value;
  const auto comma = text.find(',');
  if (comma == std::string::npos) return std::nullopt;
  return LinePair{text.substr(0, comma), text.substr(comma + 1)};
}

DWORD pending_input(const Win32Serial& port) {
  COMSTAT status{};
  DWORD errors = 0;
  if (!ClearCommError(*port.handle(), &errors, &status)) return 0;
  return status.cbInQue;
}

class Win32SerialTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto pair = line_pair();
    if (!pair) GTEST_SKIP() << "KALDO_TEST_COM_PAIR names no pair of joined COM ports";
    pair_ = *pair;
    instrument_ = std::make_unique<Win32Serial>(pair_.instrument, DEFAULT_BAUDRATE, 50);
  }

  std::unique_ptr<Win32Serial> open(int read_timeout_ms = 1000) {
    return std::make_unique<Win32Serial>(pair_.port, DEFAULT_BAUDRATE, read_timeout_ms);
  }

  // What reaches the instrument's end: up to `count` bytes within `within`.
  Bytes receive(std::size_t count, std::chrono::milliseconds within) {
    Bytes got;
    const auto start = Clock::now();
    while (got.size() < count && since(start) < within) {
      const Bytes chunk = instrument_->read(count - got.size());
      got.insert(got.end(), chunk.begin(), chunk.end());
    }
    return got;
  }

  // Waits until `port` holds `count` received bytes, so that a test does not
  // race the line's delivery.
  static void wait_pending(const Win32Serial& port, DWORD count) {
    const auto start = Clock::now();
    while (pending_input(port) < count && since(start) < 3s) std::this_thread::sleep_for(1ms);
    ASSERT_EQ(pending_input(port), count);
  }

  LinePair pair_;
  std::unique_ptr<Win32Serial> instrument_;
};

TEST_F(Win32SerialTest, TheRegistryListsBothPorts) {
  const std::vector<std::string> ports = list_com_ports();
  for (const std::string& name : {pair_.port, pair_.instrument}) {
    EXPECT_NE(std::find(ports.begin(), ports.end(), name), ports.end()) << name;
  }
}

TEST_F(Win32SerialTest, OpensWithTheLineSettingsAndTimeouts) {
  std::string lower = pair_.port;
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  const struct {
    int timeout_ms;
    DWORD applied;
  } cases[] = {{70, 70}, {80, 80}, {0, 1}, {-5, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.timeout_ms);
    Win32Serial port(lower, DEFAULT_BAUDRATE, c.timeout_ms);
    EXPECT_EQ(port.port(), pair_.port);
    ASSERT_TRUE(port.handle());

    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    ASSERT_TRUE(GetCommState(*port.handle(), &dcb));
    EXPECT_EQ(dcb.BaudRate, 9600u);
    EXPECT_EQ(dcb.ByteSize, 8);
    EXPECT_EQ(dcb.Parity, NOPARITY);
    EXPECT_EQ(dcb.StopBits, ONESTOPBIT);
    EXPECT_TRUE(dcb.fBinary);
    EXPECT_FALSE(dcb.fParity);
    EXPECT_FALSE(dcb.fOutxCtsFlow);
    EXPECT_FALSE(dcb.fOutxDsrFlow);
    EXPECT_FALSE(dcb.fOutX);
    EXPECT_FALSE(dcb.fInX);
    EXPECT_FALSE(dcb.fNull);
    EXPECT_FALSE(dcb.fAbortOnError);
    // Wine reads DTR and RTS back from the modem lines, and a pseudo-terminal
    // has none: it then reports both as enabled whatever was set.
    if (!running_on_wine()) {
      EXPECT_EQ(dcb.fDtrControl, static_cast<DWORD>(DTR_CONTROL_DISABLE));
      EXPECT_EQ(dcb.fRtsControl, static_cast<DWORD>(RTS_CONTROL_DISABLE));
    }

    COMMTIMEOUTS timeouts{};
    ASSERT_TRUE(GetCommTimeouts(*port.handle(), &timeouts));
    EXPECT_EQ(timeouts.ReadIntervalTimeout, 20u);
    EXPECT_EQ(timeouts.ReadTotalTimeoutMultiplier, 0u);
    EXPECT_EQ(timeouts.ReadTotalTimeoutConstant, c.applied);
    EXPECT_EQ(timeouts.WriteTotalTimeoutMultiplier, 0u);
    EXPECT_EQ(timeouts.WriteTotalTimeoutConstant, 1500u);
  }
}

TEST_F(Win32SerialTest, WriteSendsEveryByteUnchanged) {
  const auto port = open();
  EXPECT_EQ(port->write({}), 0u);
  EXPECT_EQ(port->write(RAW), RAW.size());
  EXPECT_EQ(receive(RAW.size() + 1, 500ms), RAW);
}

TEST_F(Win32SerialTest, ReadReturnsABurstOnceTheLineIsQuiet) {
  const auto port = open(2000);
  Clock::time_point sent;
  std::thread instrument([&] {
    std::this_thread::sleep_for(30ms);
    sent = Clock::now();
    instrument_->write(RAW);
  });
  const auto start = Clock::now();
  const Bytes got = port->read();
  const auto end = Clock::now();
  instrument.join();

  EXPECT_EQ(got, RAW);
  EXPECT_GE(end - sent, 19ms) << "returned before the line was quiet for 20 ms";
  EXPECT_LT(end - start, 1500ms) << "waited for the time-out instead of the gap";
}

TEST_F(Win32SerialTest, ReadWithNothingReturnsEmptyAfterTheTimeout) {
  // A millisecond off the lower bound for the system tick's rounding.
  const struct {
    int timeout_ms;
    std::chrono::milliseconds at_least;
  } cases[] = {{70, 69ms}, {150, 149ms}, {0, 0ms}, {-5, 0ms}};
  for (const auto& c : cases) {
    const auto port = open(c.timeout_ms);
    const auto start = Clock::now();
    EXPECT_TRUE(port->read().empty()) << c.timeout_ms;
    const auto took = since(start);
    EXPECT_GE(took, c.at_least) << c.timeout_ms;
    EXPECT_LT(took, c.at_least + 1000ms) << c.timeout_ms;
  }
}

TEST_F(Win32SerialTest, ReadStopsAtSizeAndKeepsTheRest) {
  const auto port = open(5000);
  Bytes sent(20);
  for (std::size_t i = 0; i < sent.size(); ++i) sent[i] = static_cast<std::uint8_t>(i);
  instrument_->write(sent);
  wait_pending(*port, 20);

  const auto start = Clock::now();
  EXPECT_EQ(port->read(5), Bytes(sent.begin(), sent.begin() + 5));
  EXPECT_LT(since(start), 2500ms);
  EXPECT_EQ(port->read(), Bytes(sent.begin() + 5, sent.end()));
  EXPECT_TRUE(port->read(0).empty());
}

TEST_F(Win32SerialTest, AnEndlessBurstIsCutAtTheTimeout) {
  const auto port = open(100);
  // A byte every millisecond or so for 3 s: never quiet for 20 ms.
  std::atomic<bool> stop{false};
  std::thread instrument([&] {
    const Bytes byte{0x55};
    const auto start = Clock::now();
    while (!stop && since(start) < 3s) {
      instrument_->write(byte);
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

TEST_F(Win32SerialTest, PurgeDiscardsPendingInput) {
  const auto port = open(100);
  instrument_->write(RAW);
  wait_pending(*port, static_cast<DWORD>(RAW.size()));
  port->purge();
  EXPECT_EQ(pending_input(*port), 0u);
  EXPECT_TRUE(port->read().empty());
}

TEST_F(Win32SerialTest, AClosedPortRefusesReadAndWrite) {
  const auto port = open();
  port->close();
  port->close();
  port->purge();
  EXPECT_FALSE(port->is_open());
  EXPECT_FALSE(port->handle());
  const auto expect_closed = [](auto&& call) {
    try {
      call();
      ADD_FAILURE() << "no error";
    } catch (const SerialError& e) {
      EXPECT_STREQ(e.what(), "Port zamknięty");
      EXPECT_FALSE(e.win32_code());
      EXPECT_FALSE(e.errno_code());
    }
  };
  expect_closed([&] { port->read(); });
  expect_closed([&] { port->write(RAW); });
  expect_closed([&] { port->write({}); });
}

TEST_F(Win32SerialTest, OpeningAMissingPortGivesTheWin32Code) {
  try {
    Win32Serial port("com199");
    FAIL() << "opened a missing port";
  } catch (const SerialError& e) {
    EXPECT_STREQ(e.what(), "Nie można otworzyć COM199: błąd Win32 2");
    EXPECT_EQ(e.win32_code(), 2u);
    EXPECT_FALSE(e.errno_code());
  }
}

TEST_F(Win32SerialTest, APortIsOpenedOnceAtATime) {
  // Wine keeps share modes for regular files and folders only, so a second
  // open of a serial device succeeds there.
  if (running_on_wine()) GTEST_SKIP() << "Wine does not hold serial ports exclusively";
  {
    const auto first = open();
    try {
      Win32Serial second(pair_.port);
      ADD_FAILURE() << "opened twice";
    } catch (const SerialError& e) {
      EXPECT_EQ(e.win32_code(), static_cast<unsigned long>(ERROR_ACCESS_DENIED)) << e.what();
    }
  }
  // Leaving the scope closed the first one.
  EXPECT_NO_THROW(Win32Serial again(pair_.port));
}

}  // namespace
}  // namespace kaldo
