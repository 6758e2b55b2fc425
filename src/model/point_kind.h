// Whether a probe's reading counts: one rule for the chart's lines and the
// history's statistics, so that the statistics are over what the chart draws.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "model/sample.h"

namespace kaldo {

// How one probe's reading of one sample takes part in its line.
enum class PointKind : std::uint8_t {
  point,  // a reading of a present probe, valid: a vertex of the line
  gap,    // absent, not valid or its probe not present: ends the line
  skip,   // the sample has no entry for the probe: passed over, the line goes on
};

// Whether probe p of a sample is a vertex, a break or absent from the sample.
inline PointKind point_kind(const Sample& sample, std::size_t probe) {
  if (probe >= sample.readings.count()) return PointKind::skip;
  const auto t = sample.readings.temperature(probe);
  // A probe not present reads nothing, whatever its valid flag says; a
  // non-finite reading would make the value range useless: both are gaps.
  if (t && sample.readings.present(probe) && sample.readings.valid(probe) && std::isfinite(*t))
    return PointKind::point;
  return PointKind::gap;
}

// Whether probe p's reading counts: shown, drawn and counted in statistics.
inline bool reading_counts(const Sample& sample, std::size_t probe) {
  return point_kind(sample, probe) == PointKind::point;
}

}  // namespace kaldo
