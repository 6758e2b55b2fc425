// The figures a report gives per probe for a period: the extremes with their
// times, the mean, the mean kinetic temperature, the time in range, above and
// below the thresholds, the excursions and the time without data.
//
// A reading counts only when its probe is present and its reading valid (and
// finite). Each row holds for the stretch row_spans gives it (history/row_spans.h),
// so gaps and the rows' own steps weigh as they really lasted; a row whose
// probe has no reading counts as time without data for that probe.
//
// Above and below use the status rule's comparisons: at or above an enabled
// high threshold, at or below an enabled low one.
//
// An excursion is a stretch of rows out of range on the same side, back to
// back; it ends at the first reading in range or on the other side. Time
// without data inside it does not end it (nothing says the temperature came
// back) and does not count in its length. One already out at the period's
// start or still out at its end counts, with the part inside the period.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <vector>

#include "common/local_time.h"
#include "history/mkt.h"
#include "model/alarm_setting.h"
#include "model/point_kind.h"
#include "model/sample.h"

namespace kaldo {

struct Extreme {
  double value = 0;
  LocalTime time{};  // the first row that had it
  friend bool operator==(const Extreme&, const Extreme&) = default;
};

struct Excursion {
  enum class Side : std::uint8_t { above, below };
  Side side = Side::above;
  LocalTime start{};   // the first row out of range
  LocalTime end{};     // where the last such row stops holding
  double seconds = 0;  // held by its rows
  friend bool operator==(const Excursion&, const Excursion&) = default;
};

struct ProbeFigures {
  std::optional<Extreme> min;
  std::optional<Extreme> max;
  std::optional<double> mean;  // of the readings, as the history page gives it
  std::optional<double> mkt;   // °C, weighted by the time each reading holds
  int readings = 0;
  double in_range_seconds = 0;
  double above_seconds = 0;
  double below_seconds = 0;
  double no_data_seconds = 0;  // the period less the time of its readings
  int excursions = 0;
  std::optional<Excursion> longest;  // the first of the longest
};

// A stretch of the period no row covers, longer than the usual step around
// it: the logger was off, the instrument lost, or the day has no file.
struct DataGap {
  LocalTime start{};
  LocalTime end{};
  double seconds = 0;
  friend bool operator==(const DataGap&, const DataGap&) = default;
};

struct PeriodFigures {
  LocalTime start{};
  LocalTime end{};
  double period_seconds = 0;  // real seconds
  int rows = 0;
  // The usual steps between rows found in the period, whole seconds,
  // ascending: the save intervals in force.
  std::vector<int> intervals;
  std::vector<DataGap> gaps;  // in time order
  std::array<ProbeFigures, MAX_PROBES> probes{};
};

// Mean kinetic temperature in °C of readings in °C, each weighted by its
// weight: ΔH/R / -ln(Σ w·e^(-ΔH/(R·T)) / Σ w) - 273.15 with T in kelvin.
// Absent without positive weight.
std::optional<double> mean_kinetic_temperature(std::span<const double> celsius,
                                               std::span<const double> weights);

// `samples` in file order, all inside the period; `thresholds` the eight in
// force (a missing entry has none enabled).
PeriodFigures compute_period_figures(std::span<const Sample> samples, LocalTime start,
                                     LocalTime end, std::span<const AlarmSetting> thresholds);

}  // namespace kaldo
