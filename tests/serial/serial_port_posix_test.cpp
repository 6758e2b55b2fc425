#include "serial/serial_port_posix.h"

#include <gtest/gtest.h>
#include <termios.h>

#include <cerrno>
#include <thread>
#include <vector>

#include "pty.h"
#include "serial_contract.h"
#include "test_env.h"

namespace kaldo {
namespace {

namespace fs = std::filesystem;
using namespace test;

// The port is a pseudo-terminal's slave; its master plays the instrument.
class PtyLine {
 public:
  using Port = SerialPort;
  static constexpr std::chrono::milliseconds TIMEOUT_SLACK{0};
  static std::optional<std::string> unavailable() { return std::nullopt; }

  std::unique_ptr<SerialPort> open(int read_timeout_ms) {
    return open_serial_port(pty_.path(), DEFAULT_BAUDRATE, read_timeout_ms);
  }
  void send(std::span<const std::uint8_t> bytes) { pty_.send(bytes); }
  void try_send(std::span<const std::uint8_t> bytes) { pty_.try_send(bytes); }
  Bytes receive(std::size_t count, std::chrono::milliseconds within) {
    return pty_.receive(count, within);
  }
  // The slave's input queue is the port's.
  int pending_input(const SerialPort&) const { return pty_.pending_input(); }

  Pty& pty() { return pty_; }

 private:
  Pty pty_;
};

INSTANTIATE_TYPED_TEST_SUITE_P(PosixSerial, SerialContract, PtyLine);

class PosixSerialTest : public SerialLineTest<PtyLine> {
 protected:
  Pty& pty() { return line().pty(); }
};

TEST_F(PosixSerialTest, OpensThePathAsGivenRaw9600_8N1) {
  const auto port = open();
  EXPECT_EQ(port->port(), pty().path());
  EXPECT_TRUE(port->is_open());

  termios tio{};
  ASSERT_EQ(::tcgetattr(pty().slave(), &tio), 0);
  EXPECT_EQ(::cfgetispeed(&tio), B9600);
  EXPECT_EQ(::cfgetospeed(&tio), B9600);
  EXPECT_EQ(tio.c_cflag & (CSIZE | PARENB | CSTOPB | CRTSCTS), static_cast<tcflag_t>(CS8));
  EXPECT_TRUE(tio.c_cflag & CREAD);
  EXPECT_TRUE(tio.c_cflag & CLOCAL);
  EXPECT_EQ(tio.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
  EXPECT_EQ(tio.c_iflag & (IXON | IXOFF | ICRNL | INLCR | IGNCR | ISTRIP | INPCK), 0u);
  EXPECT_EQ(tio.c_oflag & OPOST, 0u);
}

TEST_F(PosixSerialTest, OpeningAMissingPortGivesTheSystemsError) {
  const testing::TempDir dir("kaldo_serial_");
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
  const testing::TempDir dir("kaldo_serial_");
  const fs::path link = dir.path() / "ttyUSB97";
  fs::create_symlink(pty().path(), link);
  {
    const auto first = open();
    for (const std::string& path : {pty().path(), link.string()}) {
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

// A second logger's port search tries the line the first one logs on: its
// refused open must not flush the first one's bytes either way nor drop the
// exclusive mode that keeps other programs off the line.
TEST_F(PosixSerialTest, ARefusedOpenLeavesTheHoldersLineAlone) {
  const auto holder = open();
  const Bytes request{0x01, 0x02, 0x03};
  const Bytes answer{0x09, 0x08};
  ASSERT_EQ(holder->write(request), request.size());
  pty().send(answer);
  // The pseudo-terminal hands bytes over from a work queue.
  for (int i = 0; i < 100 && pty().pending_input() < static_cast<int>(answer.size()); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_EQ(pty().pending_input(), static_cast<int>(answer.size()));

  EXPECT_THROW(PosixSerial(pty().path()), SerialError);

  int exclusive = 0;
  ASSERT_EQ(::ioctl(pty().slave(), TIOCGEXCL, &exclusive), 0);
  EXPECT_EQ(exclusive, 1);
  EXPECT_EQ(pty().receive(request.size(), std::chrono::milliseconds(500)), request);
  EXPECT_EQ(holder->read(answer.size()), answer);
}

TEST_F(PosixSerialTest, AFailedSetupLeavesNothingOpen) {
  try {
    PosixSerial port(pty().path(), 12345);
    FAIL() << "accepted 12345 baud";
  } catch (const SerialError& e) {
    EXPECT_STREQ(e.what(), "tcsetattr: błąd 22 (Invalid argument)");
    EXPECT_EQ(e.errno_code(), EINVAL);
  }
  EXPECT_NO_THROW(PosixSerial port(pty().path()));
}

// Between its first byte and the gap a read looks for bytes in steps, and
// waits for each of the last few that fill `size`. Each case's bytes are
// numbered and their send times noted, so every read can be held to the
// contract: nothing lost or repeated, never more than `size`, and a read
// that ends short of it does so only once the line was quiet for 20 ms.
TEST_F(PosixSerialTest, AReadInStepsEndsOnlyOnTheGapOrItsSize) {
  struct Burst {
    int after_ms;  // after the previous burst (the first: after the read starts)
    int count;
    int every_ms;  // 0: all in one write
  };
  struct Case {
    const char* what;
    std::vector<Burst> line;
    std::size_t size;
    std::vector<std::size_t> reads;  // bytes each read returns
  };
  const Case cases[] = {
      {"bytes 4 ms apart for 80 ms are one read", {{0, 20, 4}}, READ_SIZE, {20}},
      {"a pause of 150 ms ends a read", {{0, 6, 1}, {150, 6, 1}}, READ_SIZE, {6, 6}},
      {"a read stops at its size mid-stream", {{0, 60, 2}}, 40, {40, 20}},
      {"a burst larger than the size is handed out in sizes", {{0, 30, 0}}, 7, {7, 7, 7, 7, 2}},
      {"a lone byte after a burst belongs to it", {{0, 10, 0}, {12, 1, 0}}, READ_SIZE, {11}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Pty pty;
    const auto port = open_serial_port(pty.path(), DEFAULT_BAUDRATE, 5000);
    std::vector<Clock::time_point> sent;
    std::thread instrument([&] {
      std::uint8_t next = 0;
      for (const Burst& b : c.line) {
        std::this_thread::sleep_for(std::chrono::milliseconds(b.after_ms));
        for (int i = 0; i < b.count;) {
          const int n = b.every_ms == 0 ? b.count : 1;
          if (i > 0) std::this_thread::sleep_for(std::chrono::milliseconds(b.every_ms));
          Bytes bytes(static_cast<std::size_t>(n));
          for (auto& byte : bytes) byte = next++;
          pty.send(bytes);
          sent.insert(sent.end(), bytes.size(), Clock::now());
          i += n;
        }
      }
    });
    std::size_t total = 0;
    for (const Burst& b : c.line) total += static_cast<std::size_t>(b.count);
    std::vector<Bytes> reads;
    std::vector<Clock::time_point> ended;
    const auto start = Clock::now();
    for (std::size_t got = 0; got < total && since(start) < 3s;) {
      reads.push_back(port->read(c.size));
      ended.push_back(Clock::now());
      got += reads.back().size();
    }
    instrument.join();

    std::vector<std::size_t> counts;
    std::size_t first = 0;
    for (std::size_t i = 0; i < reads.size(); ++i) {
      const Bytes& bytes = reads[i];
      if (bytes.empty()) continue;  // the sender was late to start
      counts.push_back(bytes.size());
      EXPECT_LE(bytes.size(), c.size);
      for (std::size_t k = 0; k < bytes.size(); ++k) {
        EXPECT_EQ(bytes[k], static_cast<std::uint8_t>(first + k)) << "read " << i;
      }
      first += bytes.size();
      if (bytes.size() < c.size && first <= sent.size()) {
        EXPECT_GE(ended[i] - sent[first - 1], 19ms) << "read " << i << " ended before the gap";
      }
    }
    EXPECT_EQ(first, total);
    // A sender that fell 12 ms behind its own pace made a gap of its own.
    bool on_pace = true;
    std::size_t at = 0;
    for (const Burst& b : c.line) {
      for (int i = 1; i < b.count && at + i < sent.size(); ++i) {
        on_pace =
            on_pace && sent[at + i] - sent[at + i - 1] < std::chrono::milliseconds(b.every_ms + 12);
      }
      at += static_cast<std::size_t>(b.count);
    }
    if (on_pace) {
      EXPECT_EQ(counts, c.reads);
    }
  }
}

TEST_F(PosixSerialTest, AHungUpLineFailsInsteadOfSpinning) {
  const auto port = open(1000);
  pty().close_master();
  const auto start = Clock::now();
  try {
    port->read();
    ADD_FAILURE() << "read on a hung-up line";
  } catch (const SerialError& e) {
    EXPECT_EQ(std::string(e.what()).rfind("read " + pty().path() + ": błąd ", 0), 0u) << e.what();
    EXPECT_TRUE(e.errno_code());
  }
  EXPECT_LT(since(start), 900ms);
  EXPECT_THROW(port->write(RAW), SerialError);
}

}  // namespace
}  // namespace kaldo
