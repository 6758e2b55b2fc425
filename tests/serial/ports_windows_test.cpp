#include "serial/ports_windows.h"

#include <gtest/gtest.h>

namespace kaldo {
namespace {

constexpr unsigned long REG_DWORD_TYPE = 4;
constexpr unsigned long REG_MULTI_SZ_TYPE = 7;

RegistryValue sz(const std::string& text) { return {REGISTRY_SZ, text}; }

struct RegistryCase {
  const char* label;
  std::vector<RegistryValue> values;
  std::vector<std::string> expected;
};

TEST(ComPorts, RegistryValuesAreFilteredDeduplicatedAndSortedNaturally) {
  const RegistryCase cases[] = {
      {"numbers by value, case folded once",
       {sz("COM10"), sz("COM2"), sz("com3"), sz("COM2")},
       {"COM2", "COM3", "COM10"}},
      {"unnumbered after numbered", {sz("COMX"), sz("COM1")}, {"COM1", "COMX"}},
      {"only text values that begin with COM",
       {sz("LPT1"),
        {REG_DWORD_TYPE, "COM4"},
        {REG_MULTI_SZ_TYPE, "COM5"},
        {REGISTRY_EXPAND_SZ, "Com6"},
        sz("\\Device\\Serial0"),
        sz("")},
       {"COM6"}},
      {"second group in character-code order",
       {sz("COM3A"), sz("COMX"), sz("COM"), sz("COM9"), sz("COM\xc3\x9c")},
       {"COM9", "COM", "COM3A", "COMX", "COM\xc3\x9c"}},
      {"numbers of any length; leading zeros compare by value",
       {sz("COM99999999999999999999"), sz("COM10"), sz("COM02"), sz("COM2"), sz("COM000")},
       {"COM000", "COM02", "COM2", "COM10", "COM99999999999999999999"}},
      {"no values", {}, {}},
  };
  for (const RegistryCase& c : cases) {
    EXPECT_EQ(com_ports_from_registry(c.values), c.expected) << c.label;
  }
}

}  // namespace
}  // namespace kaldo
