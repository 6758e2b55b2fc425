// One bus frame: the 9-byte header, the payload and the CRC, COBS-stuffed and
// followed by a single 0x00 on the line.
#pragma once

#include <cstdint>
#include <span>

#include "orvik_bus_at/protocol.h"

namespace kaldo {

// One decoded frame; header fields as on the wire.
struct Frame {
  std::uint8_t major = PROTOCOL_MAJOR;
  std::uint8_t minor = PROTOCOL_MINOR;
  std::uint8_t message_type = 0;
  std::uint8_t flags = 0;
  std::uint8_t sequence = 0;
  std::uint8_t source_addr = 0;
  std::uint8_t dest_addr = 0;
  Bytes payload;

  // The answer continues in a further frame.
  bool more() const { return (flags & FLAG_MORE) != 0; }
  bool response() const { return (flags & FLAG_RESPONSE) != 0; }

  bool operator==(const Frame&) const = default;
};

// The wire form of one frame, delimiter included. Of the integer arguments
// only the low 8 bits are used. Throws ProtocolError ("Payload za długi") for a
// payload over 65535 bytes.
Bytes encode_frame(int message_type, int sequence, int dest_addr = CONTROLLER_ADDR,
                   int source_addr = HOST_ADDR, int flags = 0,
                   std::span<const std::uint8_t> payload = {});

// Decodes one encoded frame given without its delimiter. Checks, in order:
// COBS, minimum length, exact length, CRC, major version. Throws ProtocolError.
Frame decode_frame(std::span<const std::uint8_t> encoded);

// The requests the host sends: flags 0, from HOST_ADDR to CONTROLLER_ADDR,
// empty payload; 13 bytes on the wire.
Bytes hello_request(int sequence);
Bytes get_all_request(int sequence);

}  // namespace kaldo
