#include "serial/serial_port_posix.h"

#include <gtest/gtest.h>
#include <termios.h>

#include <cerrno>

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
