// What the host makes of the instrument's answers: the identity read at the
// handshake and the readings of one poll, derived from a merged field map.
#pragma once

#include <memory>
#include <string>

#include "core/device.h"
#include "orvik_bus_at/fields.h"

namespace kaldo {

// Handshake verdicts (SerialError texts).
inline constexpr char INCOMPATIBLE_DEVICE_TEXT[] =
    "Urządzenie nie jest zgodnym loggerem ORVIK_BUS_AT temperatur";
inline constexpr char PROFILE_MISMATCH_TEXT[] = "Niepasujący profil urządzenia ORVIK";

// The identity of the instrument behind `port`, from the DEVICE_INFO and
// CAPABILITIES entries. Throws SerialError when it is not a compatible
// temperature logger: INCOMPATIBLE_DEVICE_TEXT for a protocol major other
// than 1 or a probe count outside 1..MAX_PROBES, PROFILE_MISMATCH_TEXT for a
// foreign role (unless the model name begins with "KALDO") or a role that is
// not a number.
//
// Value rules: a boolean counts as the number 0 or 1; an entry present with
// no value (wrong width for its type) is no number and has truth false, so
// the text fallbacks pass over it. Version parts that are not numbers show
// as their text; absent or valueless ones as 0.
DeviceInfo device_info_from_fields(const FieldMap& fields, const std::string& port);

// The readings of one STATE answer. The probe count is the answer's
// F_TEMP_COUNT clamped to 0..MAX_PROBES, or the handshake's count when the
// answer has no usable one; probes at or beyond it are absent, false, false.
// Temperatures arrive in hundredths of a degree Celsius. The timestamp is
// left for the caller to stamp once the answer is processed.
StateSnapshot snapshot_from_fields(const FieldMap& fields,
                                   std::shared_ptr<const DeviceInfo> device);

}  // namespace kaldo
