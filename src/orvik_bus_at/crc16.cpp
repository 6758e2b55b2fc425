#include "orvik_bus_at/crc16.h"

#include <array>

namespace kaldo {
namespace {

// The bit-by-bit register step for one byte, most significant bit first; the
// table below is built from it so both always agree.
constexpr std::uint16_t crc_step(std::uint16_t crc, std::uint8_t byte) {
  crc = static_cast<std::uint16_t>(crc ^ (byte << 8));
  for (int bit = 0; bit < 8; ++bit) {
    crc = (crc & 0x8000) ? static_cast<std::uint16_t>((crc << 1) ^ 0x1021)
                         : static_cast<std::uint16_t>(crc << 1);
  }
  return crc;
}

constexpr std::array<std::uint16_t, 256> make_table() {
  std::array<std::uint16_t, 256> table{};
  for (int i = 0; i < 256; ++i) {
    table[static_cast<std::size_t>(i)] = crc_step(0, static_cast<std::uint8_t>(i));
  }
  return table;
}

constexpr std::array<std::uint16_t, 256> TABLE = make_table();

static_assert(TABLE[1] == 0x1021);

}  // namespace

std::uint16_t crc16_ccitt_false(std::span<const std::uint8_t> data) {
  std::uint16_t crc = 0xFFFF;
  for (const std::uint8_t byte : data) {
    crc = static_cast<std::uint16_t>((crc << 8) ^ TABLE[((crc >> 8) ^ byte) & 0xFF]);
  }
  return crc;
}

}  // namespace kaldo
