// Win32Serial on a real COM port pair. Needs two ports joined like a
// null-modem cable, named in KALDO_TEST_COM_PAIR ("COM7,COM8"): the first is
// the port under test, the second plays the instrument. Under Wine,
// scripts/windows-check.sh maps them to two pseudo-terminals joined by
// kaldo_null_modem. Without the variable every test here is skipped.
#include "serial/serial_port_win32.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "common/windows_api.h"
#include "serial_contract.h"

namespace kaldo {
namespace {

using namespace test;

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

// The first port of the pair is the one under test; the instrument's end is
// the second, opened here for the whole test.
class ComLine {
 public:
  using Port = Win32Serial;
  // A millisecond off the lower bound for the system tick's rounding.
  static constexpr std::chrono::milliseconds TIMEOUT_SLACK{1};
  static std::optional<std::string> unavailable() {
    if (line_pair()) return std::nullopt;
    return "KALDO_TEST_COM_PAIR names no pair of joined COM ports";
  }

  ComLine()
      : pair_(*line_pair()),
        instrument_(std::make_unique<Win32Serial>(pair_.instrument, DEFAULT_BAUDRATE, 50)) {}

  std::unique_ptr<Win32Serial> open(int read_timeout_ms) {
    return std::make_unique<Win32Serial>(pair_.port, DEFAULT_BAUDRATE, read_timeout_ms);
  }
  void send(std::span<const std::uint8_t> bytes) { instrument_->write(bytes); }
  void try_send(std::span<const std::uint8_t> bytes) { instrument_->write(bytes); }
  Bytes receive(std::size_t count, std::chrono::milliseconds within) {
    Bytes got;
    const auto start = Clock::now();
    while (got.size() < count && since(start) < within) {
      const Bytes chunk = instrument_->read(count - got.size());
      got.insert(got.end(), chunk.begin(), chunk.end());
    }
    return got;
  }
  int pending_input(const Win32Serial& port) const {
    COMSTAT status{};
    DWORD errors = 0;
    if (!ClearCommError(*port.handle(), &errors, &status)) return 0;
    return static_cast<int>(status.cbInQue);
  }

  const LinePair& pair() const { return pair_; }

 private:
  LinePair pair_;
  std::unique_ptr<Win32Serial> instrument_;
};

INSTANTIATE_TYPED_TEST_SUITE_P(Win32Serial, SerialContract, ComLine);

class Win32SerialTest : public SerialLineTest<ComLine> {
 protected:
  const LinePair& pair() { return line().pair(); }
};

TEST_F(Win32SerialTest, TheRegistryListsBothPorts) {
  const std::vector<std::string> ports = list_com_ports();
  for (const std::string& name : {pair().port, pair().instrument}) {
    EXPECT_NE(std::find(ports.begin(), ports.end(), name), ports.end()) << name;
  }
}

TEST_F(Win32SerialTest, OpensWithTheLineSettingsAndTimeouts) {
  std::string lower = pair().port;
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  const struct {
    int timeout_ms;
    DWORD applied;
  } cases[] = {{70, 70}, {80, 80}, {0, 1}, {-5, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.timeout_ms);
    Win32Serial port(lower, DEFAULT_BAUDRATE, c.timeout_ms);
    EXPECT_EQ(port.port(), pair().port);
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
      Win32Serial second(pair().port);
      ADD_FAILURE() << "opened twice";
    } catch (const SerialError& e) {
      EXPECT_EQ(e.win32_code(), static_cast<unsigned long>(ERROR_ACCESS_DENIED)) << e.what();
    }
  }
  // Leaving the scope closed the first one.
  EXPECT_NO_THROW(Win32Serial again(pair().port));
}

}  // namespace
}  // namespace kaldo
