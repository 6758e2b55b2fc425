// The payload of the answers: a sequence of field/value entries, each naming
// a field by id and up to three indices and carrying a value of its own type.
//
// Entry layout: field id (u16 LE), idx0, idx1, idx2, value type, value length
// L (0..255), then L value bytes. Entries follow each other with no gap.
#pragma once

#include <compare>
#include <cstdint>
#include <map>
#include <set>
#include <span>
#include <vector>

#include "orvik_bus_at/bus_value.h"
#include "orvik_bus_at/frame.h"
#include "orvik_bus_at/protocol.h"

namespace kaldo {

inline constexpr std::size_t FIELD_HEADER_SIZE = 7;
inline constexpr std::size_t MAX_FIELD_VALUE = 255;

// An index position that is not used.
inline constexpr std::uint8_t INDEX_NONE = 255;

// Value types.
inline constexpr std::uint8_t TYPE_BOOL = 1;
inline constexpr std::uint8_t TYPE_U8 = 2;
inline constexpr std::uint8_t TYPE_S8 = 3;
inline constexpr std::uint8_t TYPE_U16 = 4;
inline constexpr std::uint8_t TYPE_S16 = 5;
inline constexpr std::uint8_t TYPE_U32 = 6;
inline constexpr std::uint8_t TYPE_S32 = 7;
inline constexpr std::uint8_t TYPE_U64 = 8;
inline constexpr std::uint8_t TYPE_S64 = 9;
inline constexpr std::uint8_t TYPE_ENUM8 = 10;
inline constexpr std::uint8_t TYPE_ENUM16 = 11;
inline constexpr std::uint8_t TYPE_BITSET = 12;
inline constexpr std::uint8_t TYPE_UTF8 = 13;
inline constexpr std::uint8_t TYPE_BYTES = 14;
inline constexpr std::uint8_t TYPE_FIXED_STRUCT = 15;

// Field ids.
inline constexpr std::uint16_t F_MODEL_NAME = 0x0001;
inline constexpr std::uint16_t F_MODEL_CODE = 0x0002;
inline constexpr std::uint16_t F_FW_MAJOR = 0x0003;
inline constexpr std::uint16_t F_FW_MINOR = 0x0004;
inline constexpr std::uint16_t F_FW_PATCH = 0x0005;
inline constexpr std::uint16_t F_HW_VERSION = 0x0007;
inline constexpr std::uint16_t F_PROTOCOL_MAJOR = 0x0008;
inline constexpr std::uint16_t F_PROTOCOL_MINOR = 0x0009;
inline constexpr std::uint16_t F_DEVICE_ROLE = 0x000A;
inline constexpr std::uint16_t F_CAPABILITY_BITS = 0x000E;
inline constexpr std::uint16_t F_MAX_PAYLOAD = 0x000F;
inline constexpr std::uint16_t F_NODE_ADDR = 0x0010;
inline constexpr std::uint16_t F_TEMP_COUNT = 0x0011;
// Per probe: idx0 is the probe index 0..7.
inline constexpr std::uint16_t F_TEMP_VALUE = 0x1000;  // hundredths of a degree Celsius
inline constexpr std::uint16_t F_TEMP_VALID = 0x1001;
inline constexpr std::uint16_t F_TEMP_PRESENT = 0x1002;
inline constexpr std::uint16_t F_TEMP_ALARM_LOW = 0x100C;
inline constexpr std::uint16_t F_TEMP_ALARM_HIGH = 0x100D;
inline constexpr std::uint16_t F_TEMP_ALARM_LOW_ENABLED = 0x100E;
inline constexpr std::uint16_t F_TEMP_ALARM_HIGH_ENABLED = 0x100F;

// The F_DEVICE_ROLE of a temperature logger.
inline constexpr int ROLE_THERMOMETER = 2;

// Where an entry is stored in a field map.
struct FieldKey {
  std::uint16_t field_id = 0;
  std::uint8_t idx0 = INDEX_NONE;
  std::uint8_t idx1 = INDEX_NONE;
  std::uint8_t idx2 = INDEX_NONE;

  auto operator<=>(const FieldKey&) const = default;
};

// One entry as received.
struct FieldValue {
  std::uint16_t field_id = 0;
  std::uint8_t idx0 = INDEX_NONE;
  std::uint8_t idx1 = INDEX_NONE;
  std::uint8_t idx2 = INDEX_NONE;
  std::uint8_t value_type = 0;
  Bytes raw;

  // The value by its type. An integer type with a value of another length
  // than its width is absent; unknown types give the bytes. Never throws.
  BusValue decode() const;

  FieldKey key() const { return {field_id, idx0, idx1, idx2}; }

  bool operator==(const FieldValue&) const = default;
};

using FieldMap = std::map<FieldKey, FieldValue>;

// The entries of one payload, in order. Throws ProtocolError when an entry's
// header or value is cut off; nothing of such a payload is returned.
std::vector<FieldValue> parse_field_entries(std::span<const std::uint8_t> payload);

// Merges the entries of the frames, in order; on equal keys the later entry
// wins. A frame whose payload does not parse is skipped whole. The second form
// takes only frames of the given message types. Never throws ProtocolError.
FieldMap collect_fields(std::span<const Frame> frames);
FieldMap collect_fields(std::span<const Frame> frames, const std::set<std::uint8_t>& message_types);

// The decoded value of the scalar entry (all indices INDEX_NONE) of a field,
// or `fallback` when there is no such entry. A present entry that decodes to
// absent gives absent, not the fallback.
BusValue field_scalar(const FieldMap& fields, std::uint16_t field_id,
                      const BusValue& fallback = {});
// The same for the entry with first index idx0 and the others INDEX_NONE.
BusValue field_indexed(const FieldMap& fields, std::uint16_t field_id, std::uint8_t idx0,
                       const BusValue& fallback = {});

}  // namespace kaldo
