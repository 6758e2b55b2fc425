// Random sample lists for the chart's tests: noisy readings in hundredths of
// a degree, runs of absent and invalid readings, samples that lack probes,
// and outages (long steps between samples). Fixed seeds, so every run sees
// the same lists.
#pragma once

#include <cmath>
#include <random>
#include <vector>

#include "model/sample.h"

namespace kaldo::testing {

struct ChartDataShape {
  double step_seconds = 5;
  int break_per_mille = 3;   // chance per sample and probe that a run of breaks starts
  int break_run = 40;        // its length in samples
  int short_per_mille = 1;   // chance per sample that it holds only five probes
  int outage_per_mille = 1;  // chance per sample that an outage precedes it
  double outage_seconds = 2400;
};

// Short steps, many short runs of breaks, short samples and outages: a
// list where most pixel columns hold a break or an outage.
inline ChartDataShape rough_shape() {
  ChartDataShape rough;
  rough.step_seconds = 1.7;
  rough.break_per_mille = 20;
  rough.break_run = 9;
  rough.short_per_mille = 5;
  rough.outage_per_mille = 3;
  return rough;
}

inline std::vector<Sample> chart_data(int n, unsigned seed, const ChartDataShape& shape = {},
                                      LocalTime start = make_local(2026, 3, 10)) {
  std::mt19937 rng(seed);
  std::normal_distribution<double> step(0.0, 0.15);
  std::uniform_int_distribution<int> roll(0, 999);
  std::vector<double> level{21, 35, 48, 60, 25, 30, 44, 58};
  std::vector<int> broken(8, 0);
  std::vector<Sample> out;
  out.reserve(static_cast<std::size_t>(n));
  double t = 0;
  for (int i = 0; i < n; ++i) {
    if (i > 0) t += shape.step_seconds;
    if (i > 0 && roll(rng) < shape.outage_per_mille) t += shape.outage_seconds;
    Sample s;
    s.timestamp = start + std::chrono::microseconds(static_cast<long long>(std::llround(t * 1e6)));
    for (std::size_t p = 0; p < 8; ++p) {
      level[p] += step(rng) + 0.002 * (40 + 4 * static_cast<double>(p) - level[p]);
      if (roll(rng) < shape.break_per_mille) broken[p] = shape.break_run;
      std::optional<double> v = std::round(level[p] * 100) / 100;
      bool valid = true;
      if (broken[p] > 0) {
        --broken[p];
        // Half absent, half present but not valid.
        if (broken[p] % 2)
          v.reset();
        else
          valid = false;
      }
      s.readings.set(p, v, v.has_value(), valid);
    }
    if (roll(rng) < shape.short_per_mille) s.readings.truncate(5);
    out.push_back(s);
  }
  return out;
}

}  // namespace kaldo::testing
