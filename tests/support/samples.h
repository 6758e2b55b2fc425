// Samples from lists, the way tests like to write them.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "model/sample.h"
#include "readings.h"

namespace kaldo::testing {

// A sample of the given lists; statuses are file texts ("OK", "ALARM GÓRNY",
// "" or any other text, kept as a foreign status).
inline Sample sample_of(LocalTime timestamp, const std::string& model, const std::string& port,
                        const std::vector<std::optional<double>>& temperatures,
                        const std::vector<bool>& present, const std::vector<bool>& valid,
                        const std::vector<std::string>& statuses = {}) {
  Sample s;
  s.timestamp = timestamp;
  s.readings = readings_of(temperatures, present, valid);
  auto origin = std::make_shared<SampleOrigin>();
  origin->model = model;
  origin->port = port;
  for (std::size_t i = 0; i < statuses.size() && i < static_cast<std::size_t>(MAX_PROBES); ++i) {
    s.status[i] = status_from_file_text(statuses[i]);
    if (s.status[i] == ProbeStatus::other) origin->other_status[i] = statuses[i];
  }
  s.origin = std::move(origin);
  return s;
}

// All eight probes present and valid at `temperature`, status OK.
inline Sample flat_sample(LocalTime timestamp, double temperature,
                          const std::string& model = "KALDO8",
                          const std::string& port = "/dev/ttyUSB0") {
  return sample_of(timestamp, model, port, std::vector<std::optional<double>>(8, temperature),
                   std::vector<bool>(8, true), std::vector<bool>(8, true),
                   std::vector<std::string>(8, "OK"));
}

}  // namespace kaldo::testing
