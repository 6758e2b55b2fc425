#include "orvik_bus_at/frame.h"

#include <string>

#include "orvik_bus_at/cobs.h"
#include "orvik_bus_at/crc16.h"
#include "orvik_bus_at/frame_detail.h"

namespace kaldo {

Bytes encode_frame(int message_type, int sequence, int dest_addr, int source_addr, int flags,
                   std::span<const std::uint8_t> payload) {
  if (payload.size() > MAX_PAYLOAD) {
    throw ProtocolError("Payload za długi");
  }
  const auto low = [](int v) { return static_cast<std::uint8_t>(v & 0xFF); };
  Bytes raw;
  raw.reserve(HEADER_SIZE + payload.size() + CRC_SIZE);
  raw.insert(raw.end(),
             {PROTOCOL_MAJOR, PROTOCOL_MINOR, low(message_type), low(flags), low(sequence),
              low(source_addr), low(dest_addr), static_cast<std::uint8_t>(payload.size() & 0xFF),
              static_cast<std::uint8_t>(payload.size() >> 8)});
  raw.insert(raw.end(), payload.begin(), payload.end());
  const std::uint16_t crc = crc16_ccitt_false(raw);
  raw.push_back(static_cast<std::uint8_t>(crc & 0xFF));
  raw.push_back(static_cast<std::uint8_t>(crc >> 8));
  Bytes wire = cobs_encode(raw);
  wire.push_back(0);
  return wire;
}

namespace detail {

Frame decode_raw_frame(std::span<const std::uint8_t> raw) {
  if (raw.size() < HEADER_SIZE + CRC_SIZE) {
    throw ProtocolError("Ramka za krótka");
  }
  const std::size_t n = raw[7] | (static_cast<std::size_t>(raw[8]) << 8);
  const std::size_t expected = HEADER_SIZE + n + CRC_SIZE;
  if (raw.size() != expected) {
    throw ProtocolError("Zła długość ramki: " + std::to_string(raw.size()) +
                        " != " + std::to_string(expected));
  }
  const std::uint16_t received =
      static_cast<std::uint16_t>(raw[HEADER_SIZE + n] | (raw[HEADER_SIZE + n + 1] << 8));
  if (received != crc16_ccitt_false(raw.first(HEADER_SIZE + n))) {
    throw ProtocolError("Błędny CRC16");
  }
  // Only the major version breaks compatibility; any minor is read.
  if (raw[0] != PROTOCOL_MAJOR) {
    throw ProtocolError("Nieobsługiwana wersja protokołu " + std::to_string(raw[0]) + "." +
                        std::to_string(raw[1]));
  }
  Frame frame;
  frame.major = raw[0];
  frame.minor = raw[1];
  frame.message_type = raw[2];
  frame.flags = raw[3];
  frame.sequence = raw[4];
  frame.source_addr = raw[5];
  frame.dest_addr = raw[6];
  const auto payload = raw.subspan(HEADER_SIZE, n);
  frame.payload.assign(payload.begin(), payload.end());
  return frame;
}

}  // namespace detail

Frame decode_frame(std::span<const std::uint8_t> encoded) {
  return detail::decode_raw_frame(cobs_decode(encoded));
}

Bytes hello_request(int sequence) { return encode_frame(MSG_HELLO, sequence); }

Bytes get_all_request(int sequence) { return encode_frame(MSG_GET_ALL, sequence); }

}  // namespace kaldo
