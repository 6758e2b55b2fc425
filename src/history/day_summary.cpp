#include "history/day_summary.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "history/row_spans.h"
#include "model/point_kind.h"

namespace kaldo {

namespace {

double day_start_seconds(LocalDate day) {
  return to_epoch_seconds(LocalTime{std::chrono::local_days{day}});
}

double day_end_seconds(LocalDate day) {
  return to_epoch_seconds(LocalTime{std::chrono::local_days{day} + std::chrono::days{1}});
}

// mkt_term of readings. Readings are mostly whole hundredths of a degree:
// the term of each is worked out once per thread and kept with the very
// value it is for, so that a lookup costs a comparison.
class MktTerms {
 public:
  MktTerms() : entries_(table()) {}
  double operator()(double celsius) {
    const double scaled = celsius * 100;
    if (scaled > LOWEST && scaled < HIGHEST) {
      const int k = static_cast<int>(scaled + (scaled < 0 ? -0.5 : 0.5));
      Entry& e = entries_[static_cast<std::size_t>(k - LOWEST)];
      if (e.celsius == celsius) return e.term;
      e = {celsius, mkt_term(celsius)};
      return e.term;
    }
    return mkt_term(celsius);
  }

 private:
  static constexpr int LOWEST = -20000, HIGHEST = 40000;  // hundredths
  struct Entry {
    double celsius = std::numeric_limits<double>::quiet_NaN();  // equal to nothing
    double term = 0;
  };
  static std::vector<Entry>& table() {
    thread_local std::vector<Entry> entries(HIGHEST - LOWEST + 1);
    return entries;
  }
  std::vector<Entry>& entries_;
};

void add_to_bucket(ProbeBucket& b, float v, std::uint8_t second) {
  if (!(b.flags & ProbeBucket::HAS_POINT)) {
    b.min = b.max = b.first = v;
    b.first_second = second;
    b.flags |= ProbeBucket::HAS_POINT;
  }
  b.min = std::min(b.min, v);
  b.max = std::max(b.max, v);
  b.last = v;
  b.last_second = second;
}

DaySummary summarize(LocalDate day, std::span<const Sample> rows, double from, double to,
                     bool with_buckets) {
  DaySummary out;
  out.day = day;
  const double day_start = day_start_seconds(day);
  const double day_end = day_end_seconds(day);
  out.period_start = std::clamp(from, day_start, day_end);
  out.period_end = std::clamp(to, out.period_start, day_end);
  const RowSpans spans = row_spans(rows, day_start, day_end);
  out.longest_usual_step = spans.longest_usual_step;
  out.rows_back = spans.rows_back;
  if (with_buckets) {
    const auto count =
        static_cast<std::size_t>(std::ceil((out.period_end - out.period_start) / BUCKET_SECONDS));
    out.buckets.assign(count, BucketRow{});
  }

  MktTerms terms;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const Sample& s = rows[i];
    const double held = std::max(
        0.0, std::min(spans.to[i], out.period_end) - std::max(spans.from[i], out.period_start));
    const double t = spans.time[i];
    const bool inside = t >= out.period_start && t < out.period_end;
    if (!inside && held == 0) continue;
    out.covered_seconds += held;
    if (inside) ++out.rows;
    const bool previous_inside =
        i > 0 && spans.time[i - 1] >= out.period_start && spans.time[i - 1] < out.period_end;
    ProbeBucket* bucket_row = nullptr;
    std::uint8_t second = 0;
    if (inside && !out.buckets.empty()) {
      const double offset = t - out.period_start;
      const auto index =
          std::min(out.buckets.size() - 1, static_cast<std::size_t>(offset / BUCKET_SECONDS));
      bucket_row = out.buckets[index].data();
      second = static_cast<std::uint8_t>(
          std::clamp(offset - static_cast<double>(index) * BUCKET_SECONDS, 0.0, 59.0));
    }
    for (std::size_t p = 0; p < static_cast<std::size_t>(MAX_PROBES); ++p) {
      ProbeDayAggregate& a = out.probes[p];
      const ProbeStatus status = s.status_at(p);
      a.seconds[status_column(status)] += held;
      if (!inside) continue;
      if (out.rows == 1) a.first_status = status;
      const bool run_goes_on = previous_inside && rows[i - 1].status_at(p) == status;
      if (is_alarm(status) && !run_goes_on) ++a.excursions;
      a.last_status = status;
      if (!reading_counts(s, p)) {
        if (bucket_row && point_kind(s, p) != PointKind::skip)
          bucket_row[p].flags |= ProbeBucket::HAS_BREAK;
        continue;
      }
      const double v = *s.temperature_at(p);
      if (!a.min || v < *a.min) {
        a.min = v;
        a.min_time = s.timestamp;
      }
      if (!a.max || v > *a.max) {
        a.max = v;
        a.max_time = s.timestamp;
      }
      a.sum += v;
      ++a.readings;
      a.mkt_sum += held * terms(v);
      a.mkt_seconds += held;
      if (bucket_row) add_to_bucket(bucket_row[p], static_cast<float>(v), second);
    }
  }
  return out;
}

}  // namespace

double DaySummary::no_data_seconds() const {
  return std::max(0.0, period_seconds() - covered_seconds);
}

DaySummary summarize_day(LocalDate day, std::span<const Sample> rows) {
  return summarize(day, rows, day_start_seconds(day), day_end_seconds(day), true);
}

DaySummary summarize_part(LocalDate day, std::span<const Sample> rows, double from, double to) {
  return summarize(day, rows, from, to, false);
}

}  // namespace kaldo
