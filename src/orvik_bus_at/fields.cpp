#include "orvik_bus_at/fields.h"

#include "orvik_bus_at/utf8.h"

namespace kaldo {
namespace {

// Little-endian unsigned value of all the bytes (at most 8).
std::uint64_t read_le(const Bytes& raw) {
  std::uint64_t v = 0;
  for (std::size_t i = raw.size(); i-- > 0;) {
    v = (v << 8) | raw[i];
  }
  return v;
}

BusValue decode_unsigned(const Bytes& raw, std::size_t width) {
  if (raw.size() != width) return {};
  return BusValue::of_integer(read_le(raw));
}

BusValue decode_signed(const Bytes& raw, std::size_t width) {
  if (raw.size() != width) return {};
  std::uint64_t v = read_le(raw);
  const unsigned bits = static_cast<unsigned>(width * 8);
  if (bits < 64 && (v >> (bits - 1)) != 0) {
    v |= ~std::uint64_t{0} << bits;  // sign-extend
  }
  // Modular since C++20: the two's complement value.
  return BusValue::of_integer(static_cast<std::int64_t>(v));
}

}  // namespace

BusValue FieldValue::decode() const {
  switch (value_type) {
    case TYPE_BOOL:
      return BusValue::of_bool(!raw.empty() && raw[0] != 0);
    case TYPE_U8:
    case TYPE_ENUM8:
      return decode_unsigned(raw, 1);
    case TYPE_S8:
      return decode_signed(raw, 1);
    case TYPE_U16:
    case TYPE_ENUM16:
      return decode_unsigned(raw, 2);
    case TYPE_S16:
      return decode_signed(raw, 2);
    case TYPE_U32:
      return decode_unsigned(raw, 4);
    case TYPE_S32:
      return decode_signed(raw, 4);
    case TYPE_U64:
      return decode_unsigned(raw, 8);
    case TYPE_S64:
      return decode_signed(raw, 8);
    case TYPE_UTF8:
      return BusValue::of_text(decode_utf8_lossy(raw));
    default:
      // TYPE_BITSET, TYPE_BYTES, TYPE_FIXED_STRUCT and unknown types.
      return BusValue::of_bytes(raw);
  }
}

std::vector<FieldValue> parse_field_entries(std::span<const std::uint8_t> payload) {
  std::vector<FieldValue> entries;
  std::size_t pos = 0;
  while (pos < payload.size()) {
    if (payload.size() - pos < FIELD_HEADER_SIZE) {
      throw ProtocolError("Ucięty nagłówek FIELD/VALUE");
    }
    FieldValue entry;
    entry.field_id = static_cast<std::uint16_t>(payload[pos] | (payload[pos + 1] << 8));
    entry.idx0 = payload[pos + 2];
    entry.idx1 = payload[pos + 3];
    entry.idx2 = payload[pos + 4];
    entry.value_type = payload[pos + 5];
    const std::size_t length = payload[pos + 6];
    pos += FIELD_HEADER_SIZE;
    if (payload.size() - pos < length) {
      throw ProtocolError("Ucięta wartość FIELD/VALUE");
    }
    const auto value = payload.subspan(pos, length);
    entry.raw.assign(value.begin(), value.end());
    pos += length;
    entries.push_back(std::move(entry));
  }
  return entries;
}

namespace {

void merge_frame(FieldMap& fields, const Frame& frame) {
  std::vector<FieldValue> entries;
  try {
    entries = parse_field_entries(frame.payload);
  } catch (const ProtocolError&) {
    return;  // a damaged payload contributes nothing, not even its first entries
  }
  for (auto& entry : entries) {
    const FieldKey key = entry.key();
    fields.insert_or_assign(key, std::move(entry));
  }
}

BusValue lookup(const FieldMap& fields, const FieldKey& key, const BusValue& fallback) {
  const auto it = fields.find(key);
  return it == fields.end() ? fallback : it->second.decode();
}

}  // namespace

FieldMap collect_fields(std::span<const Frame> frames) {
  FieldMap fields;
  for (const Frame& frame : frames) {
    merge_frame(fields, frame);
  }
  return fields;
}

FieldMap collect_fields(std::span<const Frame> frames,
                        const std::set<std::uint8_t>& message_types) {
  FieldMap fields;
  for (const Frame& frame : frames) {
    if (message_types.contains(frame.message_type)) {
      merge_frame(fields, frame);
    }
  }
  return fields;
}

BusValue field_scalar(const FieldMap& fields, std::uint16_t field_id, const BusValue& fallback) {
  return lookup(fields, {field_id, INDEX_NONE, INDEX_NONE, INDEX_NONE}, fallback);
}

BusValue field_indexed(const FieldMap& fields, std::uint16_t field_id, std::uint8_t idx0,
                       const BusValue& fallback) {
  return lookup(fields, {field_id, idx0, INDEX_NONE, INDEX_NONE}, fallback);
}

}  // namespace kaldo
