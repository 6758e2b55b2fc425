// The start at login on Windows: a value of the user's Run key.
#include <system_error>
#include <vector>

#include "common/file_error.h"
#include "common/windows_api.h"
#include "settings/autostart.h"

namespace kaldo {

namespace fs = std::filesystem;

namespace {

std::wstring wide(const std::string& utf8) { return path_from_utf8(utf8).wstring(); }

FileError registry_error(LSTATUS status, const std::string& key) {
  return FileError(std::error_code(static_cast<int>(status), std::system_category()),
                   path_from_utf8("HKEY_CURRENT_USER\\" + key));
}

// Task Manager keeps its switch beside the Run key; a value whose first byte
// is odd (03...) means "disabled", an even one (02...) or none "enabled".
bool switched_off(const AutostartPlace& place, const std::wstring& name) {
  DWORD size = 0;
  if (RegGetValueW(HKEY_CURRENT_USER, wide(place.approved_key).c_str(), name.c_str(),
                   RRF_RT_REG_BINARY, nullptr, nullptr, &size) != ERROR_SUCCESS ||
      size == 0)
    return false;
  std::vector<unsigned char> data(size);
  if (RegGetValueW(HKEY_CURRENT_USER, wide(place.approved_key).c_str(), name.c_str(),
                   RRF_RT_REG_BINARY, nullptr, data.data(), &size) != ERROR_SUCCESS ||
      size == 0)
    return false;
  return (data[0] & 1) != 0;
}

// Removes `name` from `key` when both are there; a missing key or value is
// what was wanted.
LSTATUS delete_value(const std::string& key, const std::wstring& name) {
  HKEY handle = nullptr;
  LSTATUS status = RegOpenKeyExW(HKEY_CURRENT_USER, wide(key).c_str(), 0, KEY_SET_VALUE, &handle);
  if (status == ERROR_FILE_NOT_FOUND) return ERROR_SUCCESS;
  if (status != ERROR_SUCCESS) return status;
  status = RegDeleteValueW(handle, name.c_str());
  RegCloseKey(handle);
  return status == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : status;
}

}  // namespace

AutostartPlace autostart_place() { return AutostartPlace{}; }

void set_autostart(bool on, const fs::path& program, std::string_view args,
                   const AutostartPlace& place) {
  const std::wstring name = wide(AUTOSTART_NAME);
  if (!on) {
    if (const LSTATUS status = delete_value(place.run_key, name); status != ERROR_SUCCESS)
      throw registry_error(status, place.run_key);
    // The switch means nothing without the value; left alone it would
    // outlive it.
    delete_value(place.approved_key, name);
    return;
  }
  std::error_code ec;
  // Qt names programs with forward slashes; the Run value has the system's.
  const fs::path absolute = fs::absolute(program, ec).make_preferred();
  if (ec) throw FileError(ec, program);
  std::wstring command = L"\"" + absolute.wstring() + L"\"";
  if (!args.empty()) command += L" " + wide(std::string(args));

  HKEY handle = nullptr;
  LSTATUS status = RegCreateKeyExW(HKEY_CURRENT_USER, wide(place.run_key).c_str(), 0, nullptr, 0,
                                   KEY_SET_VALUE, nullptr, &handle, nullptr);
  if (status != ERROR_SUCCESS) throw registry_error(status, place.run_key);
  status = RegSetValueExW(handle, name.c_str(), 0, REG_SZ,
                          reinterpret_cast<const BYTE*>(command.c_str()),
                          static_cast<DWORD>((command.size() + 1) * sizeof(wchar_t)));
  RegCloseKey(handle);
  if (status != ERROR_SUCCESS) throw registry_error(status, place.run_key);
  // The user asked for it here: an old "disabled" from Task Manager would
  // keep Windows from starting it. Without the switch's value it runs.
  delete_value(place.approved_key, name);
}

bool autostart_registered(const AutostartPlace& place) {
  const std::wstring name = wide(AUTOSTART_NAME);
  DWORD type = 0;
  if (RegGetValueW(HKEY_CURRENT_USER, wide(place.run_key).c_str(), name.c_str(),
                   RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND, &type, nullptr,
                   nullptr) != ERROR_SUCCESS)
    return false;
  return !switched_off(place, name);
}

}  // namespace kaldo
