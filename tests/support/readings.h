// Probe readings from lists, the way tests like to write them.
#pragma once

#include <algorithm>
#include <optional>
#include <vector>

#include "model/probe_readings.h"

namespace kaldo::testing {

// One probe per entry of the longest list; an entry missing from a shorter
// list reads as absent or false.
inline ProbeReadings readings_of(const std::vector<std::optional<double>>& temperatures,
                                 const std::vector<bool>& present, const std::vector<bool>& valid) {
  ProbeReadings r;
  const std::size_t n = std::max({temperatures.size(), present.size(), valid.size()});
  for (std::size_t i = 0; i < n; ++i) {
    r.set(i, i < temperatures.size() ? temperatures[i] : std::nullopt,
          i < present.size() && present[i], i < valid.size() && valid[i]);
  }
  return r;
}

// All eight probes present and valid at these temperatures.
inline ProbeReadings eight_readings(const std::vector<double>& temperatures) {
  ProbeReadings r;
  for (std::size_t i = 0; i < static_cast<std::size_t>(MAX_PROBES); ++i)
    r.set(i, i < temperatures.size() ? std::optional<double>(temperatures[i]) : std::nullopt, true,
          true);
  return r;
}

}  // namespace kaldo::testing
