// COBS byte stuffing: the encoding holds no 0x00 byte, so a single 0x00 can
// delimit frames on the line.
#pragma once

#include <cstdint>
#include <span>

#include "orvik_bus_at/protocol.h"

namespace kaldo {

// The COBS encoding of `data`, without a delimiter. Empty input gives 01.
Bytes cobs_encode(std::span<const std::uint8_t> data);

// Decodes one encoding given without its delimiter. Throws ProtocolError for
// empty input, a 0x00 code byte, or a group that runs past the end.
Bytes cobs_decode(std::span<const std::uint8_t> data);

// As cobs_decode, into `out` (cleared first), so a caller can reuse its buffer.
void cobs_decode_into(std::span<const std::uint8_t> data, Bytes& out);

}  // namespace kaldo
