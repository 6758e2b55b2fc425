// Demo mode's synthetic readings of all eight probes. Nothing made here is
// ever written to a file.
#pragma once

#include <cstddef>
#include <vector>

#include "model/sample.h"

namespace kaldo {

// Spacing of live demo samples.
inline constexpr double DEMO_STEP_SECONDS = 2.0;
// The demo list keeps at most this many samples (history first).
inline constexpr std::size_t DEMO_SAMPLE_CAP = 1200;

// The demo sample at `timestamp` for the phase `phase` (radians): eight
// sine waves around 24 to 68 °C, every probe present, valid and "OK".
Sample demo_sample(LocalTime timestamp, double phase);

// 145 samples 10 minutes apart, the last at `now`, phases 0 to 12.
std::vector<Sample> make_demo_history(LocalTime now);

// The phase of a live demo sample: POSIX seconds / 120.
double demo_phase(LocalTime now);

}  // namespace kaldo
