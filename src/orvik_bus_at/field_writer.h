// The instrument's side of the field/value payload: builds entries and
// payloads that parse_field_entries reads back unchanged. Used by the
// simulated instrument and by tests.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "orvik_bus_at/fields.h"

namespace kaldo {

// Field id and indices of an entry; a scalar field leaves the indices unused,
// a per-probe field sets idx0: {F_TEMP_VALUE, 3}.
struct FieldAddress {
  std::uint16_t field_id = 0;
  std::uint8_t idx0 = INDEX_NONE;
  std::uint8_t idx1 = INDEX_NONE;
  std::uint8_t idx2 = INDEX_NONE;
};

// Entries of each value type, integers little-endian at their type's width.
FieldValue bool_entry(FieldAddress at, bool value);
FieldValue u8_entry(FieldAddress at, std::uint8_t value);
FieldValue s8_entry(FieldAddress at, std::int8_t value);
FieldValue u16_entry(FieldAddress at, std::uint16_t value);
FieldValue s16_entry(FieldAddress at, std::int16_t value);
FieldValue u32_entry(FieldAddress at, std::uint32_t value);
FieldValue s32_entry(FieldAddress at, std::int32_t value);
FieldValue u64_entry(FieldAddress at, std::uint64_t value);
FieldValue s64_entry(FieldAddress at, std::int64_t value);
FieldValue enum8_entry(FieldAddress at, std::uint8_t value);
FieldValue enum16_entry(FieldAddress at, std::uint16_t value);
// UTF-8 text, sent as it is.
FieldValue text_entry(FieldAddress at, std::string_view text);
// Raw bytes under any type code (TYPE_BYTES, TYPE_BITSET, TYPE_FIXED_STRUCT,
// or a deliberately wrong width for tests).
FieldValue raw_entry(FieldAddress at, std::uint8_t value_type, std::span<const std::uint8_t> raw);

// Appends one entry to a payload. Throws ProtocolError when the value is
// longer than 255 bytes, which the one-byte length cannot state.
void append_field(Bytes& payload, const FieldValue& entry);

// The payload of these entries in order: the inverse of parse_field_entries.
Bytes encode_field_entries(std::span<const FieldValue> entries);

}  // namespace kaldo
