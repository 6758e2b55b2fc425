// One reading of all eight probes, as shown, written and read back.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "common/local_time.h"

namespace kaldo {

inline constexpr int MAX_PROBES = 8;

// Status codes: the program's own texts, written as they stand into files.
inline constexpr const char* STATUS_OK = "OK";
inline constexpr const char* STATUS_MISSING = "BRAK SONDY";
inline constexpr const char* STATUS_READ_ERROR = "BŁĄD ODCZYTU";
inline constexpr const char* STATUS_ALARM_HIGH = "ALARM GÓRNY";
inline constexpr const char* STATUS_ALARM_LOW = "ALARM DOLNY";

// Never changed after it is made: new statuses make a new Sample. Producers
// fill all eight entries of every list; readers treat a missing entry as
// absent, false or the empty status.
struct Sample {
  LocalTime timestamp{};
  std::string model;
  std::string port;
  std::vector<std::optional<double>> temperatures;
  std::vector<bool> present;
  std::vector<bool> valid;
  std::vector<std::string> alarm_status;

  std::optional<double> temperature_at(std::size_t i) const {
    return i < temperatures.size() ? temperatures[i] : std::nullopt;
  }
  bool present_at(std::size_t i) const { return i < present.size() && present[i]; }
  bool valid_at(std::size_t i) const { return i < valid.size() && valid[i]; }
  std::string status_at(std::size_t i) const {
    return i < alarm_status.size() ? alarm_status[i] : std::string{};
  }

  friend bool operator==(const Sample&, const Sample&) = default;
};

}  // namespace kaldo
