#include "serial_win32/com_ports.h"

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

ComKey _natural_com_key(std::string_view name) {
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

std::vector<std::string> _com_ports_from_registry(std::span<const RegistryValue> values) {
  std::set<std::string> names;
  for (const RegistryValue& value : values) {
    if (value.type != REGISTRY_SZ && value.type != REGISTRY_EXPAND_SZ) continue;
    std::string name = upper_port_name(value.data);
    if (name.starts_with("COM")) names.insert(std::move(name));
  }
  std::vector<std::string> ports(names.begin(), names.end());
  std::ranges::sort(ports, {}, [](const std::string& name) { return _natural_com_key(name); });
  return ports;
}

}  // namespace kaldo
