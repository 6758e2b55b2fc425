// What the acquisition thread hands to the window: the instrument's identity
// and one poll's readings. Both are immutable once posted.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/local_time.h"
#include "model/probe_readings.h"

namespace kaldo {

inline constexpr int BAUDRATE = 9600;

// The connected instrument, as read at the handshake.
struct DeviceInfo {
  std::string model;
  std::string model_code;
  std::string firmware;  // "1.4.0"
  std::string hardware;
  std::string protocol;  // "1.0"
  int role = 0;
  int temp_count = 0;
  std::string port;

  bool operator==(const DeviceInfo&) const = default;
};

// One poll's result: all eight probes, index i for probe S(i+1).
struct StateSnapshot {
  LocalTime timestamp{};
  ProbeReadings readings;
  std::shared_ptr<const DeviceInfo> device;
  // The poll of a save interval's row time: the day file gets this reading.
  // Live polls between rows are shown and watched, not written as rows.
  bool row = true;
};

}  // namespace kaldo
