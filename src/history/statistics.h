// Per-probe statistics of a range of rows: the extremes and mean of the valid
// readings and the time spent in each status, and their CSV file.
//
// How a row's time is counted: a row's statuses hold from its time until the
// next row's, measured in real seconds (a clock change counted as it
// happened). When the next row comes later than the outage gap of the usual
// step there (model/outage.h: max(15 s, 3 x the step)), the instrument was not
// being read meanwhile: the row then holds for one usual step only and the
// rest is time without data. The usual step is the median of the row's own
// step and the eight before and after it, so a file of any save interval, or
// one whose interval changed, is read as it was written. The last row holds
// for one usual step; a row whose next row does not come later (a clock set
// back) holds for nothing; no row holds past the end of the period, nor time
// that a row before it held (row_spans.h). A status that is none of the five
// codes counts as other.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "common/local_time.h"
#include "history/row_spans.h"
#include "model/alarm_setting.h"
#include "model/probe_status.h"
#include "model/sample.h"

namespace kaldo {

// The statuses that get a column of their own, in the order shown; every
// other status is counted as other.
inline constexpr std::array<ProbeStatus, 5> STATUS_COLUMNS{
    ProbeStatus::ok, ProbeStatus::alarm_high, ProbeStatus::alarm_low, ProbeStatus::missing,
    ProbeStatus::read_error};

// The index of `status` in STATUS_COLUMNS; any other status: the one past
// them, where other is kept.
std::size_t status_column(ProbeStatus status);

struct ProbeStatistics {
  // Over the valid readings (those the chart draws); absent without any.
  std::optional<double> min;
  std::optional<double> max;
  std::optional<double> mean;
  int readings = 0;
  // Seconds per status column, then other.
  std::array<double, STATUS_COLUMNS.size() + 1> seconds{};

  double seconds_in(ProbeStatus status) const;
  double other_seconds() const { return seconds.back(); }
};

struct RangeStatistics {
  LocalTime period_start{};
  LocalTime period_end{};
  double period_seconds = 0;   // real seconds
  double covered_seconds = 0;  // held by rows
  int rows = 0;
  std::array<ProbeStatistics, MAX_PROBES> probes{};
  // The longest usual step of any row: the save interval in use, the
  // longest one where it changed.
  double longest_usual_step = 0;
  // Rows whose time went back behind time already held (RowSpans::rows_back).
  int rows_back = 0;

  double no_data_seconds() const;
  // One outage threshold for the whole range, for the chart: no step between
  // rows at any interval in use is taken for an outage.
  double chart_gap_seconds() const;
};

// The statistics of `samples` (rows in file order) over the period from
// `period_start` to `period_end`.
RangeStatistics compute_statistics(std::span<const Sample> samples, LocalTime period_start,
                                   LocalTime period_end);

// The statistics as a file in the day files' format: UTF-8 with a byte-order
// mark, ";" between fields, "\n" line ends, decimal commas. A header row in
// `language`, then one row per probe: period start and end, probe, minimum,
// maximum and mean in °C, the number of valid readings, whole seconds in each
// status column, other, and without data. The probe is named by its label
// in `probes` (its name, else "S1" to "S8"), quoted where it must be.
std::string statistics_csv(const RangeStatistics& stats, std::string_view language,
                           const std::vector<AlarmSetting>& probes = {});

}  // namespace kaldo
