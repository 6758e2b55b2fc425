// What the host makes of the entries of a handshake and of a poll: the value
// rules (booleans as numbers, entries of the wrong width, text fallbacks).
#include "core/device_fields.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "orvik_bus_at/field_writer.h"
#include "readings.h"
#include "serial/serial_port.h"

namespace kaldo {
namespace {

FieldMap map_of(const std::vector<FieldValue>& entries) {
  FieldMap map;
  for (const FieldValue& e : entries) map[e.key()] = e;
  return map;
}

FieldAddress at(std::uint16_t id) { return {id}; }
FieldAddress probe(std::uint16_t id, int i) { return {id, static_cast<std::uint8_t>(i)}; }

// An integer type with a value of the wrong width: present, but without a value.
FieldValue valueless(std::uint16_t id) {
  const std::uint8_t three[] = {1, 0, 0};
  return raw_entry(at(id), TYPE_U16, three);
}

// The entries every accepted case starts from.
std::vector<FieldValue> base() {
  return {u8_entry(at(F_PROTOCOL_MAJOR), 1), u8_entry(at(F_TEMP_COUNT), 8)};
}

std::vector<FieldValue> with(std::vector<FieldValue> entries, std::vector<FieldValue> more) {
  entries.insert(entries.end(), more.begin(), more.end());
  return entries;
}

struct InfoCase {
  const char* name;
  std::vector<FieldValue> entries;
  DeviceInfo expected;  // port is always "COM7"
};

DeviceInfo info(std::string model, std::string code, std::string firmware, std::string hardware,
                std::string protocol, int role, int count) {
  return {std::move(model),
          std::move(code),
          std::move(firmware),
          std::move(hardware),
          std::move(protocol),
          role,
          count,
          "COM7"};
}

TEST(DeviceInfoFromFields, AcceptedAnswersGiveTheseRecords) {
  const std::uint8_t no_bytes[] = {0};
  const InfoCase cases[] = {
      {"bare minimum", base(), info("KALDO", "KALDO", "0.0.0", "", "1.0", 0, 8)},
      {"full answer",
       with(base(), {text_entry(at(F_MODEL_NAME), "KALDO8"), text_entry(at(F_MODEL_CODE), "K8-8T"),
                     u8_entry(at(F_FW_MAJOR), 1), u8_entry(at(F_FW_MINOR), 4),
                     u8_entry(at(F_FW_PATCH), 0), text_entry(at(F_HW_VERSION), "B"),
                     u8_entry(at(F_PROTOCOL_MINOR), 3), enum8_entry(at(F_DEVICE_ROLE), 2)}),
       info("KALDO8", "K8-8T", "1.4.0", "B", "1.3", 2, 8)},
      {"empty name, numeric code",
       with(base(), {text_entry(at(F_MODEL_NAME), ""), u16_entry(at(F_MODEL_CODE), 4711)}),
       info("4711", "4711", "0.0.0", "", "1.0", 0, 8)},
      {"name without code", with(base(), {text_entry(at(F_MODEL_NAME), "KALDO8")}),
       info("KALDO8", "KALDO8", "0.0.0", "", "1.0", 0, 8)},
      {"code of zero falls back to the name",
       with(base(), {text_entry(at(F_MODEL_NAME), "KALDO8"), u8_entry(at(F_MODEL_CODE), 0)}),
       info("KALDO8", "KALDO8", "0.0.0", "", "1.0", 0, 8)},
      {"hardware 0 is empty", with(base(), {u8_entry(at(F_HW_VERSION), 0)}),
       info("KALDO", "KALDO", "0.0.0", "", "1.0", 0, 8)},
      {"numeric hardware", with(base(), {u16_entry(at(F_HW_VERSION), 3)}),
       info("KALDO", "KALDO", "0.0.0", "3", "1.0", 0, 8)},
      {"role 5 with a kaldo model",
       with(base(), {text_entry(at(F_MODEL_NAME), "kaldo mini"), u8_entry(at(F_DEVICE_ROLE), 5)}),
       info("kaldo mini", "kaldo mini", "0.0.0", "", "1.0", 5, 8)},
      {"role 5, kaldo only in the model code",
       with(base(), {u8_entry(at(F_DEVICE_ROLE), 5), text_entry(at(F_MODEL_CODE), "KaLdO-3")}),
       info("KaLdO-3", "KaLdO-3", "0.0.0", "", "1.0", 5, 8)},
      {"booleans count as 0 and 1",
       {bool_entry(at(F_PROTOCOL_MAJOR), true), bool_entry(at(F_TEMP_COUNT), true),
        bool_entry(at(F_DEVICE_ROLE), false), bool_entry(at(F_FW_MAJOR), true)},
       info("KALDO", "KALDO", "1.0.0", "", "1.0", 0, 1)},
      {"wide integer types",
       {u64_entry(at(F_PROTOCOL_MAJOR), 1), s32_entry(at(F_TEMP_COUNT), 3),
        s16_entry(at(F_DEVICE_ROLE), 2)},
       info("KALDO", "KALDO", "0.0.0", "", "1.0", 2, 3)},
      {"valueless and text parts pass over",
       with(base(), {valueless(F_MODEL_NAME), valueless(F_MODEL_CODE), valueless(F_HW_VERSION),
                     valueless(F_FW_MINOR), text_entry(at(F_FW_PATCH), "rc1"),
                     valueless(F_PROTOCOL_MINOR)}),
       info("KALDO", "KALDO", "0.0.rc1", "", "1.0", 0, 8)},
      {"valueless name, model code used",
       with(base(), {valueless(F_MODEL_NAME), text_entry(at(F_MODEL_CODE), "K8")}),
       info("K8", "K8", "0.0.0", "", "1.0", 0, 8)},
      {"valueless role with a KALDO model",
       with(base(), {text_entry(at(F_MODEL_NAME), "KALDO8"), valueless(F_DEVICE_ROLE)}),
       info("KALDO8", "KALDO8", "0.0.0", "", "1.0", 0, 8)},
      {"empty byte-string name",
       with(base(), {raw_entry(at(F_MODEL_NAME), TYPE_BYTES, std::span(no_bytes, 0))}),
       info("KALDO", "KALDO", "0.0.0", "", "1.0", 0, 8)},
  };
  for (const InfoCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(device_info_from_fields(map_of(c.entries), "COM7"), c.expected);
  }
}

struct RejectCase {
  const char* name;
  std::vector<FieldValue> entries;
  const char* message;
};

TEST(DeviceInfoFromFields, IncompatibleAnswersAreRejectedWithTheirReason) {
  const std::vector<FieldValue> no_major{u8_entry(at(F_TEMP_COUNT), 8)};
  const RejectCase cases[] = {
      {"protocol major 2",
       {u8_entry(at(F_PROTOCOL_MAJOR), 2), u8_entry(at(F_TEMP_COUNT), 8)},
       INCOMPATIBLE_DEVICE_TEXT},
      {"no protocol major", no_major, INCOMPATIBLE_DEVICE_TEXT},
      {"valueless protocol major", with(no_major, {valueless(F_PROTOCOL_MAJOR)}),
       INCOMPATIBLE_DEVICE_TEXT},
      {"text protocol major", with(no_major, {text_entry(at(F_PROTOCOL_MAJOR), "1")}),
       INCOMPATIBLE_DEVICE_TEXT},
      {"no count", {u8_entry(at(F_PROTOCOL_MAJOR), 1)}, INCOMPATIBLE_DEVICE_TEXT},
      {"count 0",
       {u8_entry(at(F_PROTOCOL_MAJOR), 1), u8_entry(at(F_TEMP_COUNT), 0)},
       INCOMPATIBLE_DEVICE_TEXT},
      {"count 9",
       {u8_entry(at(F_PROTOCOL_MAJOR), 1), u8_entry(at(F_TEMP_COUNT), 9)},
       INCOMPATIBLE_DEVICE_TEXT},
      {"count -1",
       {u8_entry(at(F_PROTOCOL_MAJOR), 1), s8_entry(at(F_TEMP_COUNT), -1)},
       INCOMPATIBLE_DEVICE_TEXT},
      {"count as text",
       {u8_entry(at(F_PROTOCOL_MAJOR), 1), text_entry(at(F_TEMP_COUNT), "8")},
       INCOMPATIBLE_DEVICE_TEXT},
      {"valueless count",
       {u8_entry(at(F_PROTOCOL_MAJOR), 1), valueless(F_TEMP_COUNT)},
       INCOMPATIBLE_DEVICE_TEXT},
      {"role 5, other model",
       with(base(), {u8_entry(at(F_DEVICE_ROLE), 5), text_entry(at(F_MODEL_NAME), "ORVIK X")}),
       PROFILE_MISMATCH_TEXT},
      {"role 5, no model", with(base(), {u8_entry(at(F_DEVICE_ROLE), 5)}), PROFILE_MISMATCH_TEXT},
      {"model shorter than KALDO",
       with(base(), {u8_entry(at(F_DEVICE_ROLE), 1), text_entry(at(F_MODEL_NAME), "KALD")}),
       PROFILE_MISMATCH_TEXT},
      {"valueless role, other model", with(base(), {valueless(F_DEVICE_ROLE)}),
       PROFILE_MISMATCH_TEXT},
      {"text role, even with a KALDO model",
       with(base(), {text_entry(at(F_DEVICE_ROLE), "2"), text_entry(at(F_MODEL_NAME), "KALDO8")}),
       PROFILE_MISMATCH_TEXT},
      {"role beyond int, KALDO model",
       with(base(),
            {u64_entry(at(F_DEVICE_ROLE), 1ull << 40), text_entry(at(F_MODEL_NAME), "KALDO8")}),
       PROFILE_MISMATCH_TEXT},
  };
  for (const RejectCase& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      device_info_from_fields(map_of(c.entries), "COM7");
      ADD_FAILURE() << "accepted";
    } catch (const SerialError& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
}

struct SnapshotCase {
  const char* name;
  std::vector<FieldValue> entries;
  int handshake_count;
  std::vector<std::optional<double>> temperatures;
  std::vector<bool> valid;
  std::vector<bool> present;
};

// Probe i with value, valid and present.
std::vector<FieldValue> probe_entries(int i, std::int16_t centi) {
  return {s16_entry(probe(F_TEMP_VALUE, i), centi), bool_entry(probe(F_TEMP_VALID, i), true),
          bool_entry(probe(F_TEMP_PRESENT, i), true)};
}

std::vector<FieldValue> eight_probes() {
  std::vector<FieldValue> entries;
  for (int i = 0; i < 8; ++i) {
    auto p = probe_entries(i, static_cast<std::int16_t>(100 * (i + 1)));
    entries.insert(entries.end(), p.begin(), p.end());
  }
  return entries;
}

TEST(SnapshotFromFields, ProbeCountAndValueRules) {
  using T = std::vector<std::optional<double>>;
  using B = std::vector<bool>;
  const auto none = std::nullopt;
  const T all{1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0, 8.0};
  const B yes(8, true), no(8, false);
  const T absent(8, std::nullopt);
  const std::uint8_t one_byte[] = {7};
  const SnapshotCase cases[] = {
      {"no count: the handshake's",
       eight_probes(),
       3,
       {1.0, 2.0, 3.0, none, none, none, none, none},
       {1, 1, 1, 0, 0, 0, 0, 0},
       {1, 1, 1, 0, 0, 0, 0, 0}},
      {"count 4 of 8 sent",
       with({u8_entry(at(F_TEMP_COUNT), 4)}, eight_probes()),
       8,
       {1.0, 2.0, 3.0, 4.0, none, none, none, none},
       {1, 1, 1, 1, 0, 0, 0, 0},
       {1, 1, 1, 1, 0, 0, 0, 0}},
      {"count 12 gives 8", with({u8_entry(at(F_TEMP_COUNT), 12)}, eight_probes()), 2, all, yes,
       yes},
      {"count -3 gives 0", with({s8_entry(at(F_TEMP_COUNT), -3)}, eight_probes()), 8, absent, no,
       no},
      {"text count: the handshake's",
       with({text_entry(at(F_TEMP_COUNT), "8")}, eight_probes()),
       2,
       {1.0, 2.0, none, none, none, none, none, none},
       {1, 1, 0, 0, 0, 0, 0, 0},
       {1, 1, 0, 0, 0, 0, 0, 0}},
      {"valueless count: the handshake's",
       with({valueless(F_TEMP_COUNT)}, eight_probes()),
       1,
       {1.0, none, none, none, none, none, none, none},
       {1, 0, 0, 0, 0, 0, 0, 0},
       {1, 0, 0, 0, 0, 0, 0, 0}},
      {"boolean count is 1",
       with({bool_entry(at(F_TEMP_COUNT), true)}, eight_probes()),
       8,
       {1.0, none, none, none, none, none, none, none},
       {1, 0, 0, 0, 0, 0, 0, 0},
       {1, 0, 0, 0, 0, 0, 0, 0}},
      {"value kinds",
       {u8_entry(at(F_TEMP_COUNT), 6), s16_entry(probe(F_TEMP_VALUE, 0), -1234),
        text_entry(probe(F_TEMP_VALUE, 1), "21.5"),
        raw_entry(probe(F_TEMP_VALUE, 2), TYPE_S16, one_byte),
        bool_entry(probe(F_TEMP_VALUE, 3), true), s32_entry(probe(F_TEMP_VALUE, 4), 2150),
        u8_entry(probe(F_TEMP_VALID, 0), 2), u8_entry(probe(F_TEMP_PRESENT, 0), 0),
        text_entry(probe(F_TEMP_VALID, 1), "x"),
        raw_entry(probe(F_TEMP_PRESENT, 2), TYPE_U16, one_byte),
        bool_entry(probe(F_TEMP_PRESENT, 5), true)},
       8,
       {-12.34, none, none, 0.01, 21.5, none, none, none},
       {1, 1, 0, 0, 0, 0, 0, 0},
       {0, 0, 0, 0, 0, 1, 0, 0}},
  };
  auto device = std::make_shared<DeviceInfo>();
  for (const SnapshotCase& c : cases) {
    SCOPED_TRACE(c.name);
    device->temp_count = c.handshake_count;
    const StateSnapshot s = snapshot_from_fields(map_of(c.entries), device);
    EXPECT_EQ(s.readings, testing::readings_of(c.temperatures, c.present, c.valid));
    EXPECT_EQ(s.readings.count(), 8u);
    EXPECT_EQ(s.device, device);
  }
}

}  // namespace
}  // namespace kaldo
