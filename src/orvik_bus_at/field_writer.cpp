#include "orvik_bus_at/field_writer.h"

namespace kaldo {
namespace {

FieldValue entry_at(FieldAddress at, std::uint8_t value_type) {
  FieldValue entry;
  entry.field_id = at.field_id;
  entry.idx0 = at.idx0;
  entry.idx1 = at.idx1;
  entry.idx2 = at.idx2;
  entry.value_type = value_type;
  return entry;
}

FieldValue le_entry(FieldAddress at, std::uint8_t value_type, std::uint64_t bits,
                    std::size_t width) {
  FieldValue entry = entry_at(at, value_type);
  for (std::size_t i = 0; i < width; ++i) {
    entry.raw.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
  }
  return entry;
}

// Two's complement bits of a signed value (modular since C++20).
std::uint64_t bits_of(std::int64_t value) { return static_cast<std::uint64_t>(value); }

}  // namespace

FieldValue bool_entry(FieldAddress at, bool value) {
  return le_entry(at, TYPE_BOOL, value ? 1 : 0, 1);
}
FieldValue u8_entry(FieldAddress at, std::uint8_t value) { return le_entry(at, TYPE_U8, value, 1); }
FieldValue s8_entry(FieldAddress at, std::int8_t value) {
  return le_entry(at, TYPE_S8, bits_of(value), 1);
}
FieldValue u16_entry(FieldAddress at, std::uint16_t value) {
  return le_entry(at, TYPE_U16, value, 2);
}
FieldValue s16_entry(FieldAddress at, std::int16_t value) {
  return le_entry(at, TYPE_S16, bits_of(value), 2);
}
FieldValue u32_entry(FieldAddress at, std::uint32_t value) {
  return le_entry(at, TYPE_U32, value, 4);
}
FieldValue s32_entry(FieldAddress at, std::int32_t value) {
  return le_entry(at, TYPE_S32, bits_of(value), 4);
}
FieldValue u64_entry(FieldAddress at, std::uint64_t value) {
  return le_entry(at, TYPE_U64, value, 8);
}
FieldValue s64_entry(FieldAddress at, std::int64_t value) {
  return le_entry(at, TYPE_S64, bits_of(value), 8);
}
FieldValue enum8_entry(FieldAddress at, std::uint8_t value) {
  return le_entry(at, TYPE_ENUM8, value, 1);
}
FieldValue enum16_entry(FieldAddress at, std::uint16_t value) {
  return le_entry(at, TYPE_ENUM16, value, 2);
}

FieldValue text_entry(FieldAddress at, std::string_view text) {
  FieldValue entry = entry_at(at, TYPE_UTF8);
  entry.raw.assign(text.begin(), text.end());
  return entry;
}

FieldValue raw_entry(FieldAddress at, std::uint8_t value_type, std::span<const std::uint8_t> raw) {
  FieldValue entry = entry_at(at, value_type);
  entry.raw.assign(raw.begin(), raw.end());
  return entry;
}

void append_field(Bytes& payload, const FieldValue& entry) {
  if (entry.raw.size() > MAX_FIELD_VALUE) {
    throw ProtocolError("Wartość FIELD/VALUE za długa");
  }
  payload.insert(payload.end(),
                 {static_cast<std::uint8_t>(entry.field_id & 0xFF),
                  static_cast<std::uint8_t>(entry.field_id >> 8), entry.idx0, entry.idx1,
                  entry.idx2, entry.value_type, static_cast<std::uint8_t>(entry.raw.size())});
  payload.insert(payload.end(), entry.raw.begin(), entry.raw.end());
}

Bytes encode_field_entries(std::span<const FieldValue> entries) {
  Bytes payload;
  for (const FieldValue& entry : entries) {
    append_field(payload, entry);
  }
  return payload;
}

}  // namespace kaldo
