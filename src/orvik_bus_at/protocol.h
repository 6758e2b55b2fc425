// Constants and the error kind of the ORVIK_BUS_AT 1.0 bus protocol.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <vector>

namespace kaldo {

using Bytes = std::vector<std::uint8_t>;

inline constexpr std::uint8_t PROTOCOL_MAJOR = 1;
inline constexpr std::uint8_t PROTOCOL_MINOR = 0;
inline constexpr std::size_t HEADER_SIZE = 9;
inline constexpr std::size_t CRC_SIZE = 2;
inline constexpr std::size_t MAX_PAYLOAD = 0xFFFF;

inline constexpr std::uint8_t HOST_ADDR = 0xFE;
inline constexpr std::uint8_t CONTROLLER_ADDR = 1;
inline constexpr std::uint8_t BROADCAST_ADDR = 0;

// Flag bits of the header's flags byte.
inline constexpr std::uint8_t FLAG_ACK_REQ = 0x01;
inline constexpr std::uint8_t FLAG_RESPONSE = 0x02;
inline constexpr std::uint8_t FLAG_EVENT = 0x04;
inline constexpr std::uint8_t FLAG_ERROR = 0x08;
inline constexpr std::uint8_t FLAG_MORE = 0x10;

// Message types (header byte 2).
inline constexpr std::uint8_t MSG_HELLO = 1;
inline constexpr std::uint8_t MSG_DEVICE_INFO = 2;
inline constexpr std::uint8_t MSG_CAPABILITIES = 3;
inline constexpr std::uint8_t MSG_GET_ALL = 6;
inline constexpr std::uint8_t MSG_STATE = 9;
inline constexpr std::uint8_t MSG_ACK = 16;
inline constexpr std::uint8_t MSG_NACK = 17;
inline constexpr std::uint8_t MSG_PING = 18;
inline constexpr std::uint8_t MSG_PONG = 19;
inline constexpr std::uint8_t MSG_ERROR = 21;

// Every failure of the codec: damaged, truncated or unsupported data. The
// message is one of the codec's fixed Polish texts (UTF-8).
class ProtocolError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace kaldo
