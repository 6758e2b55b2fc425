// CRC-16/CCITT-FALSE: polynomial 0x1021, initial 0xFFFF, not reflected, no
// final XOR; "123456789" gives 0x29B1.
#pragma once

#include <cstdint>
#include <span>

namespace kaldo {

std::uint16_t crc16_ccitt_false(std::span<const std::uint8_t> data);

}  // namespace kaldo
