#include "core/device_fields.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "serial/serial_port.h"

namespace kaldo {

namespace {

// The first five bytes match "KALDO" in any letter case (model names are UTF-8;
// only ASCII letters fold).
bool begins_with_kaldo(const std::string& model) {
  static constexpr std::string_view KALDO = "KALDO";
  if (model.size() < KALDO.size()) return false;
  for (std::size_t i = 0; i < KALDO.size(); ++i) {
    char c = model[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != KALDO[i]) return false;
  }
  return true;
}

// A firmware part or the protocol minor as shown.
std::string version_part(const BusValue& value) {
  if (value.is_absent()) return "0";
  if (const auto number = value.as_integer()) return number->to_string();
  return value.to_text();
}

bool equals(const BusValue& value, int number) {
  const auto n = value.as_integer();
  return n && *n == BusInteger(number);
}

int clamp_count(const BusInteger& n) {
  if (n.negative()) return 0;
  return static_cast<int>(std::min<std::uint64_t>(n.magnitude(), MAX_PROBES));
}

}  // namespace

DeviceInfo device_info_from_fields(const FieldMap& fields, const std::string& port) {
  std::string model;
  for (const std::uint16_t id : {F_MODEL_NAME, F_MODEL_CODE}) {
    const BusValue value = field_scalar(fields, id);
    if (value.truth()) {
      model = value.to_text();
      break;
    }
  }
  const BusValue code = field_scalar(fields, F_MODEL_CODE);
  const std::string model_code = code.truth() ? code.to_text() : model;

  const BusValue major = field_scalar(fields, F_PROTOCOL_MAJOR);
  const BusValue minor = field_scalar(fields, F_PROTOCOL_MINOR, BusValue::of_integer(0));
  const BusValue count = field_scalar(fields, F_TEMP_COUNT, BusValue::of_integer(0));
  const BusValue role = field_scalar(fields, F_DEVICE_ROLE, BusValue::of_integer(0));

  const auto count_number = count.as_integer();
  if (!equals(major, 1) || !count_number || *count_number < BusInteger(1) ||
      *count_number > BusInteger(MAX_PROBES)) {
    throw SerialError(INCOMPATIBLE_DEVICE_TEXT);
  }
  if (!equals(role, 0) && !equals(role, ROLE_THERMOMETER) && !begins_with_kaldo(model)) {
    throw SerialError(PROFILE_MISMATCH_TEXT);
  }

  int role_code = 0;
  if (role.truth()) {
    const auto number = role.to_int64();
    if (!number || *number < std::numeric_limits<int>::min() ||
        *number > std::numeric_limits<int>::max()) {
      throw SerialError(PROFILE_MISMATCH_TEXT);
    }
    role_code = static_cast<int>(*number);
  }

  const BusValue zero = BusValue::of_integer(0);
  const BusValue hardware = field_scalar(fields, F_HW_VERSION);

  DeviceInfo info;
  info.model = model.empty() ? "KALDO" : model;
  info.model_code = !model_code.empty() ? model_code : info.model;
  info.firmware = version_part(field_scalar(fields, F_FW_MAJOR, zero)) + "." +
                  version_part(field_scalar(fields, F_FW_MINOR, zero)) + "." +
                  version_part(field_scalar(fields, F_FW_PATCH, zero));
  info.hardware = hardware.truth() ? hardware.to_text() : std::string();
  info.protocol = major.as_integer()->to_string() + "." + version_part(minor);
  info.role = role_code;
  info.temp_count = static_cast<int>(*count_number->to_int64());
  info.port = port;
  return info;
}

StateSnapshot snapshot_from_fields(const FieldMap& fields,
                                   std::shared_ptr<const DeviceInfo> device) {
  int count = device ? std::clamp(device->temp_count, 0, MAX_PROBES) : 0;
  if (const auto answered = field_scalar(fields, F_TEMP_COUNT).as_integer()) {
    count = clamp_count(*answered);
  }

  // Probes past the reported count are absent, but still part of the reading.
  StateSnapshot snapshot;
  for (int i = 0; i < MAX_PROBES; ++i) {
    if (i >= count) {
      snapshot.readings.set(static_cast<std::size_t>(i), std::nullopt, false, false);
      continue;
    }
    const auto index = static_cast<std::uint8_t>(i);
    std::optional<double> temperature;
    if (const auto centi = field_indexed(fields, F_TEMP_VALUE, index).as_integer()) {
      temperature = centi->to_double() / 100.0;
    }
    snapshot.readings.set(static_cast<std::size_t>(i), temperature,
                          field_indexed(fields, F_TEMP_PRESENT, index).truth(),
                          field_indexed(fields, F_TEMP_VALID, index).truth());
  }
  snapshot.device = std::move(device);
  return snapshot;
}

}  // namespace kaldo
