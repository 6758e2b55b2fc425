// Internal to the module: the checks of decode_frame on an already unstuffed
// frame, so the stream decoder can unstuff into a buffer it reuses.
#pragma once

#include <cstdint>
#include <span>

#include "orvik_bus_at/frame.h"

namespace kaldo::detail {

Frame decode_raw_frame(std::span<const std::uint8_t> raw);

}  // namespace kaldo::detail
