#include "serial_win32/posix_serial.h"

#include <gtest/gtest.h>
#include <termios.h>

#include <atomic>
#include <cerrno>
#include <thread>

#include "pty.h"

// Timing bounds are loose on purpose: the machine may be busy. Lower bounds
// follow from the port's own waits, upper bounds only tell a time-out from a
// hang.
namespace kaldo {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using Bytes = std::vector<std::uint8_t>;
using test::Pty;
using test::ScratchDir;

// Bytes that a cooked or flow-controlled line would change or swallow:
// NUL, LF, CR, XON, XOFF, ^C, ^D, ^Z, DEL, 0xFF.
const Bytes RAW = {0x00, 0x0A, 0x0D, 0x11, 0x13, 0x03, 0x04, 0x1A, 0x7F, 0xFF, 'K', '8', 0x00};

std::chrono::milliseconds since(Clock::time_point t) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t);
}

class PosixSerialTest : public ::testing::Test {
 protected:
  std::unique_ptr<SerialPort> open(int read_timeout_ms = 1000) {
    return open_serial_port(pty_.path(), DEFAULT_BAUDRATE, read_timeout_ms);
  }

  // Waits until the port has `count` bytes waiting, so that a test does not
  // race the pseudo-terminal's delivery.
  void wait_pending(int count) {
    const auto start = Clock::now();
    while (pty_.pending_input() < count && since(start) < 3s) std::this_thread::sleep_for(1ms);
    ASSERT_EQ(pty_.pending_input(), count);
  }

  Pty pty_;
};

TEST_F(PosixSerialTest, OpensThePathAsGivenRaw9600_8N1) {
  const auto port = open();
  EXPECT_EQ(port->port(), pty_.path());
  EXPECT_TRUE(port->is_open());

  termios tio{};
  ASSERT_EQ(::tcgetattr(pty_.slave(), &tio), 0);
  EXPECT_EQ(::cfgetispeed(&tio), B9600);
  EXPECT_EQ(::cfgetospeed(&tio), B9600);
  EXPECT_EQ(tio.c_cflag & (CSIZE | PARENB | CSTOPB | CRTSCTS), static_cast<tcflag_t>(CS8));
  EXPECT_TRUE(tio.c_cflag & CREAD);
  EXPECT_TRUE(tio.c_cflag & CLOCAL);
  EXPECT_EQ(tio.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
  EXPECT_EQ(tio.c_iflag & (IXON | IXOFF | ICRNL | INLCR | IGNCR | ISTRIP | INPCK), 0u);
  EXPECT_EQ(tio.c_oflag & OPOST, 0u);
}

TEST_F(PosixSerialTest, WriteSendsEveryByteUnchanged) {
  const auto port = open();
  EXPECT_EQ(port->write({}), 0u);
  EXPECT_EQ(port->write(RAW), RAW.size());
  EXPECT_EQ(pty_.receive(RAW.size() + 1, 300ms), RAW);
}

TEST_F(PosixSerialTest, ReadReturnsABurstOnceTheLineIsQuiet) {
  const auto port = open(2000);
  Clock::time_point sent;
  std::thread instrument([&] {
    std::this_thread::sleep_for(30ms);
    sent = Clock::now();
    pty_.send(RAW);
  });
  const auto start = Clock::now();
  const Bytes got = port->read();
  const auto end = Clock::now();
  instrument.join();

  EXPECT_EQ(got, RAW);
  EXPECT_GE(end - sent, 19ms) << "returned before the line was quiet for 20 ms";
  EXPECT_LT(end - start, 1500ms) << "waited for the time-out instead of the gap";
}

TEST_F(PosixSerialTest, ReadWithNothingReturnsEmptyAfterTheTimeout) {
  const struct {
    int timeout_ms;
    std::chrono::milliseconds at_least;
  } cases[] = {{150, 150ms}, {0, 1ms}, {-5, 1ms}};
  for (const auto& c : cases) {
    const auto port = open(c.timeout_ms);
    const auto start = Clock::now();
    EXPECT_TRUE(port->read().empty()) << c.timeout_ms;
    const auto took = since(start);
    EXPECT_GE(took, c.at_least) << c.timeout_ms;
    EXPECT_LT(took, c.at_least + 1000ms) << c.timeout_ms;
  }
}

TEST_F(PosixSerialTest, ReadStopsAtSizeAndKeepsTheRest) {
  const auto port = open(5000);
  Bytes sent(20);
  for (std::size_t i = 0; i < sent.size(); ++i) sent[i] = static_cast<std::uint8_t>(i);
  pty_.send(sent);
  wait_pending(20);

  const auto start = Clock::now();
  EXPECT_EQ(port->read(5), Bytes(sent.begin(), sent.begin() + 5));
  EXPECT_LT(since(start), 2500ms);
  EXPECT_EQ(port->read(), Bytes(sent.begin() + 5, sent.end()));
  EXPECT_TRUE(port->read(0).empty());
}

TEST_F(PosixSerialTest, AnEndlessBurstIsCutAtTheTimeout) {
  const auto port = open(100);
  // A byte every millisecond or so for 3 s: never quiet for 20 ms.
  std::atomic<bool> stop{false};
  std::thread instrument([&] {
    const Bytes byte{0x55};
    const auto start = Clock::now();
    while (!stop && since(start) < 3s) {
      pty_.try_send(byte);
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

TEST_F(PosixSerialTest, PurgeDiscardsPendingInput) {
  const auto port = open(100);
  pty_.send(RAW);
  wait_pending(static_cast<int>(RAW.size()));
  port->purge();
  EXPECT_EQ(pty_.pending_input(), 0);
  EXPECT_TRUE(port->read().empty());
}

TEST_F(PosixSerialTest, AClosedPortRefusesReadAndWrite) {
  const auto port = open();
  port->close();
  port->close();
  port->purge();
  EXPECT_FALSE(port->is_open());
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

TEST_F(PosixSerialTest, OpeningAMissingPortGivesTheSystemsError) {
  ScratchDir dir;
  const std::string path = (dir.path() / "ttyUSB0").string();
  try {
    PosixSerial port(path);
    FAIL() << "opened a missing port";
  } catch (const SerialError& e) {
    EXPECT_EQ(std::string(e.what()),
              "Nie można otworzyć " + path + ": błąd 2 (No such file or directory)");
    EXPECT_EQ(e.errno_code(), 2);
    EXPECT_FALSE(e.win32_code());
  }
}

TEST_F(PosixSerialTest, APortIsOpenedOnceAtATime) {
  ScratchDir dir;
  const fs::path link = dir.path() / "ttyUSB97";
  fs::create_symlink(pty_.path(), link);
  {
    const auto first = open();
    for (const std::string& path : {pty_.path(), link.string()}) {
      try {
        PosixSerial second(path);
        ADD_FAILURE() << "opened twice through " << path;
      } catch (const SerialError& e) {
        EXPECT_EQ(e.errno_code(), EBUSY) << e.what();
      }
    }
  }
  // Leaving the scope closed the first one.
  EXPECT_NO_THROW(PosixSerial again(link.string()));
}

TEST_F(PosixSerialTest, AFailedSetupLeavesNothingOpen) {
  try {
    PosixSerial port(pty_.path(), 12345);
    FAIL() << "accepted 12345 baud";
  } catch (const SerialError& e) {
    EXPECT_STREQ(e.what(), "tcsetattr: błąd 22 (Invalid argument)");
    EXPECT_EQ(e.errno_code(), EINVAL);
  }
  EXPECT_NO_THROW(PosixSerial port(pty_.path()));
}

TEST_F(PosixSerialTest, AHungUpLineFailsInsteadOfSpinning) {
  const auto port = open(1000);
  pty_.close_master();
  const auto start = Clock::now();
  try {
    port->read();
    ADD_FAILURE() << "read on a hung-up line";
  } catch (const SerialError& e) {
    EXPECT_EQ(std::string(e.what()).rfind("read " + pty_.path() + ": błąd ", 0), 0u) << e.what();
    EXPECT_TRUE(e.errno_code());
  }
  EXPECT_LT(since(start), 900ms);
  EXPECT_THROW(port->write(RAW), SerialError);
}

}  // namespace
}  // namespace kaldo
