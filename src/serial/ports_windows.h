// The Windows port list as a pure function of the registry's values, so that
// its filtering and order are the same (and tested) on every platform.
#pragma once

#include <compare>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kaldo {

// Registry value types that hold a text (REG_SZ, REG_EXPAND_SZ).
inline constexpr unsigned long REGISTRY_SZ = 1;
inline constexpr unsigned long REGISTRY_EXPAND_SZ = 2;

// One value of HKEY_LOCAL_MACHINE\HARDWARE\DEVICEMAP\SERIALCOMM; the value's
// name does not matter.
struct RegistryValue {
  unsigned long type = 0;
  std::string data;  // UTF-8 text for the text types, unused otherwise
};

// Port names are ASCII: "com5" -> "COM5"; other bytes stay as they are.
std::string upper_port_name(std::string_view name);

// Sort key for COM names: "COM<digits>" first, by the number's value (COM2
// before COM10, any number of digits); every other name after them in
// character-code order. Equal numbers ("COM02", "COM2") fall back to the text.
struct ComKey {
  int group = 0;
  std::size_t digits = 0;  // length of the number without leading zeros
  std::string number;      // the number without leading zeros
  std::string name;
  auto operator<=>(const ComKey&) const = default;
};
ComKey natural_com_key(std::string_view name);

// The upper-cased texts that begin with "COM", once each, in natural order.
// Values of other types and other texts are skipped.
std::vector<std::string> com_ports_from_registry(std::span<const RegistryValue> values);

}  // namespace kaldo
