#include "serial/serial_port_win32.h"

#include <algorithm>
#include <limits>

#include "common/windows_api.h"
#include "serial/ports_windows.h"

namespace kaldo {

namespace {

DWORD clamp_dword(std::size_t n) {
  return static_cast<DWORD>(std::min<std::size_t>(n, std::numeric_limits<DWORD>::max()));
}

std::wstring widen(const std::string& utf8) {
  if (utf8.empty()) return {};
  const int n =
      MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  if (n <= 0) return {};
  std::wstring out(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
  return out;
}

}  // namespace

Win32Serial::Win32Serial(const std::string& port, int baudrate, int read_timeout_ms)
    : port_(upper_port_name(port)),
      baudrate_(static_cast<unsigned long>(baudrate)),
      read_timeout_ms_(static_cast<unsigned long>(std::max(1, read_timeout_ms))) {
  const std::wstring path = L"\\\\.\\" + widen(port_);
  HANDLE handle = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const unsigned long code = last_error();
    throw SerialError::from_win32("Nie można otworzyć " + port_, code);
  }
  handle_ = handle;
  try {
    configure();
    purge();
  } catch (...) {
    close();
    throw;
  }
}

Win32Serial::~Win32Serial() { close(); }

unsigned long Win32Serial::last_error() noexcept { return GetLastError(); }

void Win32Serial::configure() {
  HANDLE handle = *handle_;

  DCB dcb{};
  dcb.DCBlength = sizeof(DCB);
  if (!GetCommState(handle, &dcb)) {
    const unsigned long code = last_error();
    throw SerialError::from_win32("GetCommState", code);
  }
  dcb.BaudRate = baudrate_;
  dcb.ByteSize = 8;
  dcb.Parity = NOPARITY;
  dcb.StopBits = ONESTOPBIT;
  // The whole flag word becomes 1: binary mode and nothing else. Null bytes
  // must come through (0x00 ends every frame) and DTR and RTS stay low.
  dcb.fBinary = TRUE;
  dcb.fParity = FALSE;
  dcb.fOutxCtsFlow = FALSE;
  dcb.fOutxDsrFlow = FALSE;
  dcb.fDtrControl = DTR_CONTROL_DISABLE;
  dcb.fDsrSensitivity = FALSE;
  dcb.fTXContinueOnXoff = FALSE;
  dcb.fOutX = FALSE;
  dcb.fInX = FALSE;
  dcb.fErrorChar = FALSE;
  dcb.fNull = FALSE;
  dcb.fRtsControl = RTS_CONTROL_DISABLE;
  dcb.fAbortOnError = FALSE;
  dcb.fDummy2 = 0;
  if (!SetCommState(handle, &dcb)) {
    const unsigned long code = last_error();
    throw SerialError::from_win32("SetCommState", code);
  }

  COMMTIMEOUTS timeouts{};
  timeouts.ReadIntervalTimeout = READ_INTERVAL_MS;
  timeouts.ReadTotalTimeoutMultiplier = 0;
  timeouts.ReadTotalTimeoutConstant = read_timeout_ms_;
  timeouts.WriteTotalTimeoutMultiplier = 0;
  timeouts.WriteTotalTimeoutConstant = WRITE_TIMEOUT_MS;
  if (!SetCommTimeouts(handle, &timeouts)) {
    const unsigned long code = last_error();
    throw SerialError::from_win32("SetCommTimeouts", code);
  }
}

void Win32Serial::purge() noexcept {
  if (!handle_) return;
  (void)PurgeComm(*handle_, PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR);
}

std::size_t Win32Serial::write(std::span<const std::uint8_t> data) {
  if (!handle_) throw SerialError(PORT_CLOSED_TEXT);
  if (data.empty()) return 0;
  DWORD written = 0;
  if (!WriteFile(*handle_, data.data(), clamp_dword(data.size()), &written, nullptr)) {
    const unsigned long code = last_error();
    throw SerialError::from_win32("WriteFile " + port_, code);
  }
  return written;
}

std::vector<std::uint8_t> Win32Serial::read(std::size_t size) {
  if (!handle_) throw SerialError(PORT_CLOSED_TEXT);
  std::vector<std::uint8_t> buffer(size);
  DWORD got = 0;
  // A time-out is a success with the bytes that came, possibly none.
  if (!ReadFile(*handle_, buffer.data(), clamp_dword(size), &got, nullptr)) {
    const unsigned long code = last_error();
    throw SerialError::from_win32("ReadFile " + port_, code);
  }
  buffer.resize(got);
  return buffer;
}

void Win32Serial::close() noexcept {
  if (!handle_) return;
  if (*handle_ != INVALID_HANDLE_VALUE) (void)CloseHandle(*handle_);
  handle_.reset();
}

std::unique_ptr<SerialPort> open_serial_port(const std::string& name, int baudrate,
                                             int read_timeout_ms) {
  return std::make_unique<Win32Serial>(name, baudrate, read_timeout_ms);
}

}  // namespace kaldo
