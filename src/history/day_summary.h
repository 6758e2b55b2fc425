// What one day file holds, computed once and kept (summary_cache.h), so that
// a range of any length is counted and drawn without reading its rows again:
// per probe the exact aggregates of the day, and for the chart the lowest,
// highest, first and last reading per bucket of BUCKET_SECONDS.
//
// A reading counts when its probe is present and its reading valid and
// finite; every other reading is neither drawn nor counted. Time is counted
// as the history's statistics count it (row_spans.h), within the day.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "common/local_time.h"
#include "history/mkt.h"
#include "history/statistics.h"
#include "model/sample.h"

namespace kaldo {

inline constexpr int BUCKET_SECONDS = 60;

struct ProbeDayAggregate {
  std::int64_t readings = 0;  // counted readings
  double sum = 0;             // of the counted readings, °C
  std::optional<double> min;
  std::optional<double> max;
  LocalTime min_time{};  // when the minimum was first read
  LocalTime max_time{};
  // Seconds per status column (STATUS_COLUMNS), then other.
  std::array<double, STATUS_COLUMNS.size() + 1> seconds{};
  // Σ t·e^(-ΔH/RT) over the counted readings, t the seconds each holds, and
  // Σ t: the mean kinetic temperature of any union of days comes from these.
  double mkt_sum = 0;
  double mkt_seconds = 0;
  // Runs of rows in one alarm status (high or low) that start in the day.
  int excursions = 0;
  ProbeStatus first_status = ProbeStatus::none;  // of the day's first and last row
  ProbeStatus last_status = ProbeStatus::none;

  friend bool operator==(const ProbeDayAggregate&, const ProbeDayAggregate&) = default;
};

// The counted readings of one probe whose time falls in one bucket.
struct ProbeBucket {
  enum Flag : std::uint8_t { HAS_POINT = 1, HAS_BREAK = 2 };
  float min = 0, max = 0, first = 0, last = 0;
  std::uint8_t first_second = 0;  // seconds into the bucket
  std::uint8_t last_second = 0;
  std::uint8_t flags = 0;

  friend bool operator==(const ProbeBucket&, const ProbeBucket&) = default;
};
using BucketRow = std::array<ProbeBucket, MAX_PROBES>;

// What reading the day file found (day_reader.h's report and the rows of
// another date, left out).
struct DayFileFindings {
  bool readable = false;
  bool own_header = false;
  int unreadable_rows = 0;
  int other_dates = 0;
  bool more_rows = false;

  friend bool operator==(const DayFileFindings&, const DayFileFindings&) = default;
};

struct DaySummary {
  LocalDate day{};
  // The stretch counted: the whole day, or part of it for a range's ends.
  double period_start = 0;  // POSIX seconds
  double period_end = 0;
  double covered_seconds = 0;  // held by rows
  std::int64_t rows = 0;
  int rows_back = 0;
  double longest_usual_step = 0;
  DayFileFindings findings;
  std::array<ProbeDayAggregate, MAX_PROBES> probes{};
  // One row per BUCKET_SECONDS of real time from the period's start (a day
  // of 23 or 25 hours has fewer or more); empty for a part of a day.
  std::vector<BucketRow> buckets;

  double period_seconds() const { return period_end - period_start; }
  double no_data_seconds() const;
  friend bool operator==(const DaySummary&, const DaySummary&) = default;
};

// The summary of a day's rows (those of its date, in file order).
DaySummary summarize_day(LocalDate day, std::span<const Sample> rows);

// The same aggregates over the part [from, to) of the day (POSIX seconds):
// each row holds what it holds in the whole day, cut to the part, and its
// reading counts when its time is in the part. No buckets.
DaySummary summarize_part(LocalDate day, std::span<const Sample> rows, double from, double to);

}  // namespace kaldo
