// One reading of all eight probes, as shown, written and read back.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "common/local_time.h"
#include "model/probe_readings.h"
#include "model/probe_status.h"

namespace kaldo {

// What a run of samples has in common: kept once per run (a connection, a
// stretch of rows in a day file), never once per sample.
struct SampleOrigin {
  std::string model;
  std::string port;
  // Per probe, the text of a status read back from a file that is none of
  // the program's own (ProbeStatus::other).
  std::array<std::string, MAX_PROBES> other_status;

  friend bool operator==(const SampleOrigin&, const SampleOrigin&) = default;
};

// An origin with a model and a port and no foreign status texts.
std::shared_ptr<const SampleOrigin> make_origin(std::string model, std::string port);

// Never changed after it is made: new statuses make a new Sample. It holds
// no heap memory of its own, so a day of 50,000 costs one allocation.
struct Sample {
  LocalTime timestamp{};
  ProbeReadings readings;
  std::array<ProbeStatus, MAX_PROBES> status{};  // none until evaluated
  std::shared_ptr<const SampleOrigin> origin;    // null reads as empty texts

  std::string_view model() const { return origin ? std::string_view(origin->model) : ""; }
  std::string_view port() const { return origin ? std::string_view(origin->port) : ""; }
  std::optional<double> temperature_at(std::size_t i) const { return readings.temperature(i); }
  bool present_at(std::size_t i) const { return readings.present(i); }
  bool valid_at(std::size_t i) const { return readings.valid(i); }
  ProbeStatus status_at(std::size_t i) const {
    return i < status.size() ? status[i] : ProbeStatus::none;
  }
  // The status as the day file holds it: the code, or the foreign text.
  std::string_view status_text(std::size_t i) const;

  // Same time, readings, statuses and texts (origins compared by content).
  friend bool operator==(const Sample& a, const Sample& b);
};

}  // namespace kaldo
