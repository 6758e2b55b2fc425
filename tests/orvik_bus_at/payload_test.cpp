#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "hex.h"
#include "orvik_bus_at/field_writer.h"
#include "orvik_bus_at/fields.h"

namespace kaldo {
namespace {

using namespace std::string_literals;
using test::concat;
using test::error_of;
using test::hex;

BusValue integer(BusInteger v) { return BusValue::of_integer(v); }

Frame frame_with(std::uint8_t type, const Bytes& payload) {
  Frame f;
  f.message_type = type;
  f.payload = payload;
  return f;
}

TEST(ParseFieldEntries, ReadsTheEntryLayout) {
  const auto entries = parse_field_entries(hex("00 10 00 FF FF 05 02 66 08  11 00 FF FF FF 02 00"));
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0],
            (FieldValue{F_TEMP_VALUE, 0, INDEX_NONE, INDEX_NONE, TYPE_S16, hex("66 08")}));
  EXPECT_EQ(entries[0].decode(), integer(2150));
  EXPECT_EQ(entries[1].field_id, F_TEMP_COUNT);
  EXPECT_TRUE(entries[1].raw.empty());
  EXPECT_TRUE(parse_field_entries({}).empty());
}

TEST(ParseFieldEntries, TruncatedPayloads) {
  const struct {
    Bytes payload;
    const char* message;
  } cases[] = {
      {hex("00 10 00 FF FF 05"), "Ucięty nagłówek FIELD/VALUE"},
      {hex("00 10 00 FF FF 05 02 66"), "Ucięta wartość FIELD/VALUE"},
      {hex("00 10 00 FF FF 05 02 66 08  11 00"), "Ucięty nagłówek FIELD/VALUE"},
      {hex("01 00 FF FF FF 0D FF 41 42"), "Ucięta wartość FIELD/VALUE"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(error_of([&] { parse_field_entries(c.payload); }), c.message);
  }
}

struct DecodeCase {
  std::uint8_t type;
  const char* raw;
  BusValue expected;
};

TEST(FieldValueDecode, ValueTable) {
  constexpr auto u64_max = std::numeric_limits<std::uint64_t>::max();
  constexpr auto s64_min = std::numeric_limits<std::int64_t>::min();
  const std::vector<DecodeCase> cases = {
      {TYPE_BOOL, "", BusValue::of_bool(false)},
      {TYPE_BOOL, "00 01", BusValue::of_bool(false)},
      {TYPE_BOOL, "02", BusValue::of_bool(true)},
      {TYPE_BOOL, "01 00", BusValue::of_bool(true)},
      {TYPE_U8, "", BusValue()},
      {TYPE_U8, "FF", integer(255)},
      {TYPE_U8, "01 02", BusValue()},
      {TYPE_S8, "80", integer(-128)},
      {TYPE_S8, "7F", integer(127)},
      {TYPE_U16, "FE FF", integer(65534)},
      {TYPE_U16, "FE FF 00", BusValue()},
      {TYPE_S16, "66 08", integer(2150)},
      {TYPE_S16, "FE FF", integer(-2)},
      {TYPE_S16, "2E FB", integer(-1234)},
      {TYPE_S16, "66", BusValue()},
      {TYPE_U32, "FF FF FF FF", integer(4294967295u)},
      {TYPE_S32, "00 00 00 80", integer(-2147483648LL)},
      {TYPE_S32, "FF FF", BusValue()},
      {TYPE_U64, "FF FF FF FF FF FF FF FF", integer(u64_max)},
      {TYPE_U64, "FF FF FF FF FF FF FF", BusValue()},
      {TYPE_S64, "FF FF FF FF FF FF FF FF", integer(-1)},
      {TYPE_S64, "00 00 00 00 00 00 00 80", integer(s64_min)},
      {TYPE_S64, "FF FF FF FF FF FF FF FF FF", BusValue()},
      {TYPE_ENUM8, "05", integer(5)},
      {TYPE_ENUM8, "", BusValue()},
      {TYPE_ENUM16, "34 12", integer(0x1234)},
      {TYPE_ENUM16, "34", BusValue()},
      {TYPE_BITSET, "01 80", BusValue::of_bytes(hex("01 80"))},
      {TYPE_UTF8, "", BusValue::of_text("")},
      {TYPE_UTF8, "4B 41 4C 44 4F", BusValue::of_text("KALDO")},
      {TYPE_UTF8, "61 00 62", BusValue::of_text("a\0b"s)},
      {TYPE_UTF8, "4B C3", BusValue::of_text("K\uFFFD")},
      {TYPE_BYTES, "", BusValue::of_bytes({})},
      {TYPE_BYTES, "00 FF", BusValue::of_bytes(hex("00 FF"))},
      {TYPE_FIXED_STRUCT, "01 02 03", BusValue::of_bytes(hex("01 02 03"))},
      {0, "02", BusValue::of_bytes(hex("02"))},
      {16, "66 08", BusValue::of_bytes(hex("66 08"))},
      {255, "", BusValue::of_bytes({})},
  };
  for (const auto& c : cases) {
    const FieldValue entry{F_MODEL_NAME, INDEX_NONE, INDEX_NONE, INDEX_NONE, c.type, hex(c.raw)};
    EXPECT_EQ(entry.decode(), c.expected) << "type " << int(c.type) << ", bytes " << c.raw;
  }
}

TEST(CollectFields, EmptyInputsAndDefaults) {
  const FieldMap fields = collect_fields(std::vector<Frame>{});
  EXPECT_TRUE(fields.empty());
  EXPECT_TRUE(field_scalar(fields, F_TEMP_COUNT).is_absent());
  EXPECT_EQ(field_scalar(fields, F_TEMP_COUNT, integer(0)), integer(0));
  EXPECT_EQ(field_indexed(fields, F_TEMP_VALID, 2, BusValue::of_bool(false)),
            BusValue::of_bool(false));
}

TEST(CollectFields, LaterEntryWins) {
  const Bytes count3 = encode_field_entries(std::vector{u8_entry({F_TEMP_COUNT}, 3)});
  const Bytes count5 = encode_field_entries(std::vector{u8_entry({F_TEMP_COUNT}, 5)});
  // Across frames, in the order given.
  EXPECT_EQ(field_scalar(collect_fields(std::vector{frame_with(MSG_STATE, count3),
                                                    frame_with(MSG_STATE, count5)}),
                         F_TEMP_COUNT),
            integer(5));
  // Within one payload.
  EXPECT_EQ(
      field_scalar(collect_fields(std::vector{frame_with(MSG_STATE, concat({count5, count3}))}),
                   F_TEMP_COUNT),
      integer(3));
}

TEST(CollectFields, MessageTypeFilter) {
  const std::vector frames{
      frame_with(MSG_DEVICE_INFO,
                 encode_field_entries(std::vector{text_entry({F_MODEL_NAME}, "KALDO8")})),
      frame_with(MSG_STATE, encode_field_entries(std::vector{u8_entry({F_TEMP_COUNT}, 8)})),
  };
  const FieldMap state = collect_fields(frames, {MSG_STATE});
  EXPECT_EQ(state.size(), 1u);
  EXPECT_TRUE(field_scalar(state, F_MODEL_NAME).is_absent());
  EXPECT_EQ(collect_fields(frames).size(), 2u);
  EXPECT_EQ(collect_fields(frames, {MSG_DEVICE_INFO, MSG_CAPABILITIES}).size(), 1u);
}

TEST(CollectFields, DamagedPayloadContributesNothing) {
  const Bytes good_then_cut =
      concat({encode_field_entries(std::vector{u8_entry({F_TEMP_COUNT}, 4)}),
              hex("00 10 00 FF FF 05 02 66")});
  const std::vector frames{
      frame_with(MSG_STATE, good_then_cut),
      frame_with(MSG_STATE, encode_field_entries(std::vector{s16_entry({F_TEMP_VALUE, 0}, 2150)})),
  };
  const FieldMap fields = collect_fields(frames, {MSG_STATE});
  EXPECT_TRUE(field_scalar(fields, F_TEMP_COUNT).is_absent());  // not even the first entry
  EXPECT_EQ(field_indexed(fields, F_TEMP_VALUE, 0), integer(2150));
}

TEST(FieldLookups, KeysAndDefaults) {
  const Bytes wrong_width = hex("11 00 FF FF FF 04 03 01 02 03");  // U16 with three bytes
  const std::vector<FieldValue> entries{
      s16_entry({F_TEMP_VALUE, 3}, -1234),
      s16_entry({F_TEMP_VALUE, 4, 0}, 99),  // idx1 used: reached by neither lookup
      u8_entry({F_DEVICE_ROLE, 0}, 2),      // scalar field sent with an index
  };
  const FieldMap fields = collect_fields(
      std::vector{frame_with(MSG_STATE, concat({wrong_width, encode_field_entries(entries)}))});
  EXPECT_EQ(fields.size(), 4u);
  // A present entry without a value gives absent, not the default.
  EXPECT_TRUE(field_scalar(fields, F_TEMP_COUNT, integer(0)).is_absent());
  EXPECT_EQ(field_indexed(fields, F_TEMP_VALUE, 3), integer(-1234));
  EXPECT_TRUE(field_indexed(fields, F_TEMP_VALUE, 4).is_absent());
  EXPECT_TRUE(field_scalar(fields, F_DEVICE_ROLE).is_absent());
  EXPECT_EQ(field_indexed(fields, F_DEVICE_ROLE, 0), integer(ROLE_THERMOMETER));
}

TEST(FieldWriter, EntriesDecodeToTheirValues) {
  const struct {
    FieldValue entry;
    BusValue expected;
  } cases[] = {
      {bool_entry({F_TEMP_VALID, 1}, true), BusValue::of_bool(true)},
      {bool_entry({F_TEMP_VALID, 1}, false), BusValue::of_bool(false)},
      {u8_entry({F_TEMP_COUNT}, 255), integer(255)},
      {s8_entry({F_NODE_ADDR}, -128), integer(-128)},
      {u16_entry({F_MAX_PAYLOAD}, 65535), integer(65535)},
      {s16_entry({F_TEMP_VALUE, 7}, -32768), integer(-32768)},
      {u32_entry({F_CAPABILITY_BITS}, 0xDEADBEEF), integer(0xDEADBEEFu)},
      {s32_entry({F_TEMP_ALARM_LOW, 0}, -5), integer(-5)},
      {u64_entry({F_MODEL_CODE}, std::numeric_limits<std::uint64_t>::max()),
       integer(std::numeric_limits<std::uint64_t>::max())},
      {s64_entry({F_MODEL_CODE}, std::numeric_limits<std::int64_t>::min()),
       integer(std::numeric_limits<std::int64_t>::min())},
      {enum8_entry({F_DEVICE_ROLE}, 2), integer(2)},
      {enum16_entry({F_DEVICE_ROLE}, 300), integer(300)},
      {text_entry({F_MODEL_NAME}, "KALDO8 żółw"), BusValue::of_text("KALDO8 żółw")},
      {raw_entry({F_HW_VERSION}, TYPE_BYTES, hex("00 01")), BusValue::of_bytes(hex("00 01"))},
  };
  std::vector<FieldValue> entries;
  for (const auto& c : cases) {
    EXPECT_EQ(c.entry.decode(), c.expected) << c.expected;
    entries.push_back(c.entry);
  }
  // Writer and parser are inverses.
  const Bytes payload = encode_field_entries(entries);
  EXPECT_EQ(parse_field_entries(payload), entries);
  EXPECT_EQ(encode_field_entries(parse_field_entries(payload)), payload);
}

TEST(FieldWriter, ExactBytesAndValueLimit) {
  Bytes payload;
  append_field(payload, s16_entry({F_TEMP_VALUE, 0}, 2150));
  EXPECT_EQ(payload, hex("00 10 00 FF FF 05 02 66 08"));
  append_field(payload, raw_entry({F_MODEL_NAME}, TYPE_BYTES, Bytes(255, 1)));
  EXPECT_EQ(payload.size(), 9u + 7u + 255u);
  EXPECT_EQ(error_of([&] {
              append_field(payload, raw_entry({F_MODEL_NAME}, TYPE_BYTES, Bytes(256, 1)));
            }),
            "Wartość FIELD/VALUE za długa");
  EXPECT_EQ(payload.size(), 9u + 7u + 255u);  // nothing of the refused entry written
}

}  // namespace
}  // namespace kaldo
