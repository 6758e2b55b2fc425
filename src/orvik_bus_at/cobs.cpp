#include "orvik_bus_at/cobs.h"

namespace kaldo {

Bytes cobs_encode(std::span<const std::uint8_t> data) {
  Bytes out;
  // One code byte per started group of 254, plus the final group.
  out.reserve(data.size() + data.size() / 254 + 2);
  std::size_t code_pos = 0;
  std::uint8_t code = 1;
  out.push_back(0);  // placeholder for the first code
  for (const std::uint8_t byte : data) {
    if (byte != 0) {
      out.push_back(byte);
      ++code;
    }
    if (byte == 0 || code == 0xFF) {
      out[code_pos] = code;
      code_pos = out.size();
      out.push_back(0);
      code = 1;
    }
  }
  // The last group is always written, even when empty.
  out[code_pos] = code;
  return out;
}

void cobs_decode_into(std::span<const std::uint8_t> data, Bytes& out) {
  out.clear();
  if (data.empty()) {
    throw ProtocolError("Pusta ramka COBS");
  }
  out.reserve(data.size());
  std::size_t pos = 0;
  while (pos < data.size()) {
    const std::uint8_t code = data[pos++];
    if (code == 0) {
      throw ProtocolError("Zero wewnątrz ramki COBS");
    }
    const std::size_t count = code - 1u;
    if (count > data.size() - pos) {
      throw ProtocolError("Niepoprawna długość COBS");
    }
    out.insert(out.end(), data.begin() + static_cast<std::ptrdiff_t>(pos),
               data.begin() + static_cast<std::ptrdiff_t>(pos + count));
    pos += count;
    // A full group implies no zero, and none follows the last group.
    if (code != 0xFF && pos < data.size()) {
      out.push_back(0);
    }
  }
}

Bytes cobs_decode(std::span<const std::uint8_t> data) {
  Bytes out;
  cobs_decode_into(data, out);
  return out;
}

}  // namespace kaldo
