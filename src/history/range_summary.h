// Statistics of any stretch of the record, exact, from the day summaries of
// its whole days and the rows of the days it starts or ends inside.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "history/day_summary.h"

namespace kaldo {

struct ProbeRangeFigures {
  std::int64_t readings = 0;
  std::optional<double> min;
  std::optional<double> max;
  LocalTime min_time{};
  LocalTime max_time{};
  std::optional<double> mean;
  // The mean kinetic temperature in °C, over the time the counted readings hold.
  std::optional<double> mkt;
  std::array<double, STATUS_COLUMNS.size() + 1> seconds{};
  int excursions = 0;
};

struct RangeFigures {
  double period_start = 0;  // POSIX seconds
  double period_end = 0;
  double covered_seconds = 0;
  std::int64_t rows = 0;
  int rows_back = 0;
  double longest_usual_step = 0;
  int days_with_rows = 0;
  std::array<ProbeRangeFigures, MAX_PROBES> probes{};

  double period_seconds() const { return period_end - period_start; }
  double no_data_seconds() const;
};

// The figures of consecutive parts of the record in time order (whole days
// and parts of days, DaySummary); an alarm run that goes on from one day into
// the next is one excursion.
RangeFigures combine_days(std::span<const DaySummary> days);

// The same figures in the form the history page and its CSV file take.
RangeStatistics to_range_statistics(const RangeFigures& figures);

}  // namespace kaldo
