#include "serial/ports_windows.h"

#include <algorithm>
#include <set>

namespace kaldo {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::string upper_port_name(std::string_view name) {
  std::string out(name);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

ComKey natural_com_key(std::string_view name) {
  ComKey key;
  key.name = std::string(name);
  const std::string_view digits = name.size() > 3 ? name.substr(3) : std::string_view{};
  if (name.starts_with("COM") && !digits.empty() &&
      std::all_of(digits.begin(), digits.end(), is_digit)) {
    const std::size_t first = std::min(digits.find_first_not_of('0'), digits.size() - 1);
    key.number = std::string(digits.substr(first));
    key.digits = key.number.size();
  } else {
    key.group = 1;
  }
  return key;
}

std::vector<std::string> com_ports_from_registry(std::span<const RegistryValue> values) {
  std::set<std::string> names;
  for (const RegistryValue& value : values) {
    if (value.type != REGISTRY_SZ && value.type != REGISTRY_EXPAND_SZ) continue;
    std::string name = upper_port_name(value.data);
    if (name.starts_with("COM")) names.insert(std::move(name));
  }
  std::vector<std::string> ports(names.begin(), names.end());
  std::ranges::sort(ports, {}, [](const std::string& name) { return natural_com_key(name); });
  return ports;
}

}  // namespace kaldo

#ifdef _WIN32

#include "common/windows_api.h"
#include "serial/serial_port.h"

namespace kaldo {

static_assert(REGISTRY_SZ == REG_SZ && REGISTRY_EXPAND_SZ == REG_EXPAND_SZ);

namespace {

// Registry text up to its first NUL (the stored size may or may not count one).
std::string registry_text(const std::vector<BYTE>& data, DWORD size) {
  std::wstring text(size / sizeof(wchar_t), L'\0');
  std::copy_n(data.data(), text.size() * sizeof(wchar_t), reinterpret_cast<BYTE*>(text.data()));
  text.resize(std::min(text.find(L'\0'), text.size()));
  if (text.empty()) return {};
  const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr,
                                    0, nullptr, nullptr);
  if (n <= 0) return {};
  std::string out(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n,
                      nullptr, nullptr);
  return out;
}

// The values of SERIALCOMM by index until the enumeration fails; any failure
// ends it with what was read so far.
std::vector<RegistryValue> read_serialcomm() {
  std::vector<RegistryValue> values;
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, KEY_READ, &key) !=
      ERROR_SUCCESS) {
    return values;
  }
  DWORD max_name = 0;
  DWORD max_data = 0;
  if (RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                       &max_name, &max_data, nullptr, nullptr) == ERROR_SUCCESS) {
    std::vector<wchar_t> name(max_name + 1);
    std::vector<BYTE> data(max_data + sizeof(wchar_t));
    int retries = 0;
    for (DWORD index = 0;;) {
      DWORD name_size = static_cast<DWORD>(name.size());
      DWORD data_size = static_cast<DWORD>(data.size());
      DWORD type = 0;
      const LONG status = RegEnumValueW(key, index, name.data(), &name_size, nullptr, &type,
                                        data.data(), &data_size);
      // A value that grew since the size query: retry with room for it.
      if (status == ERROR_MORE_DATA && retries < 4) {
        name.resize(name.size() * 2);
        data.resize(std::max<std::size_t>(data.size() * 2, data_size + sizeof(wchar_t)));
        ++retries;
        continue;
      }
      if (status != ERROR_SUCCESS) break;
      RegistryValue value;
      value.type = type;
      if (type == REG_SZ || type == REG_EXPAND_SZ) value.data = registry_text(data, data_size);
      values.push_back(std::move(value));
      retries = 0;
      ++index;
    }
  }
  RegCloseKey(key);
  return values;
}

}  // namespace

std::vector<std::string> list_com_ports() {
  try {
    return com_ports_from_registry(read_serialcomm());
  } catch (...) {
    return {};  // only an allocation could throw here
  }
}

}  // namespace kaldo

#endif  // _WIN32
