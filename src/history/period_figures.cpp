/*
 * Works out a period's figures from rows held in memory. row_spans first gives each row the
 * stretch of time it stands for, and the intervals, the gaps and the per-probe times are then
 * taken from those same spans, so they agree with each other. Each probe gets its own pass over
 * the rows, in which place_of sorts a reading into no data, in range, above or below, and that
 * answer drives both the time totals and the excursions. Rows must come in file order, since
 * excursions are built from neighbours.
 */
#include "history/period_figures.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "history/row_spans.h"
#include "model/point_kind.h"

namespace kaldo {

namespace {

enum class Place { no_data, in_range, above, below };

// A reading equal to a threshold is out of range. High is tested first, so with overlapping
// thresholds (high 5, low 8) a reading of 6 is above. The reading_counts test must stay ahead of
// the dereference.
Place place_of(const Sample& s, std::size_t p, const AlarmSetting& alarm) {
  if (!reading_counts(s, p)) return Place::no_data;
  const double t = *s.temperature_at(p);
  if (alarm.high_enabled && t >= alarm.high) return Place::above;
  if (alarm.low_enabled && t <= alarm.low) return Place::below;
  return Place::in_range;
}

// The sum of w·e^(-ΔH/(R·T)) and of w, kept apart from the readings so that a
// month is not held twice.
struct MktSum {
  double weighted = 0;
  double weight = 0;
  void add(double celsius, double w) {
    // A row that holds no time carries no weight here, though its reading still counts for the
    // mean and the extremes.
    if (w <= 0) return;
    weighted += w * mkt_term(celsius);
    weight += w;
  }
  std::optional<double> value() const { return mkt_celsius(weighted, weight); }
};

// The stretches no row covers, each longer than the usual step beside it.
std::vector<DataGap> gaps_of(std::span<const Sample> samples, const RowSpans& spans, double start,
                             double end) {
  // covered_to moves along the period as rows cover it. With a period of 0 to 600, rows holding
  // 100-160 and 160-220 and a usual step of 60, the gaps are 0-100 and 220-600.
  std::vector<DataGap> out;
  const auto add = [&](double from, double to, double usual) {
    if (to - from > std::max(usual, 0.0) && to - from > 0)
      out.push_back({local_from_epoch(from), local_from_epoch(to), to - from});
  };
  double covered_to = start;
  for (std::size_t i = 0; i < samples.size(); ++i) {
    // A row that covers nothing neither ends a gap nor moves covered_to.
    if (spans.to[i] <= spans.from[i]) continue;
    add(covered_to, std::min(spans.from[i], end), spans.usual_step[i]);
    // The maximum keeps covered_to from moving back when a later row's stretch ends earlier.
    covered_to = std::max(covered_to, spans.to[i]);
  }
  // Without rows the whole period is one gap, and back() is not called on an empty list.
  add(covered_to, end, samples.empty() ? 0 : spans.usual_step.back());
  return out;
}

}  // namespace

// Values beyond the shorter of the two lists are ignored.
std::optional<double> mean_kinetic_temperature(std::span<const double> celsius,
                                               std::span<const double> weights) {
  MktSum sum;
  for (std::size_t i = 0; i < celsius.size() && i < weights.size(); ++i)
    sum.add(celsius[i], weights[i]);
  return sum.value();
}

PeriodFigures compute_period_figures(std::span<const Sample> samples, LocalTime start,
                                     LocalTime end, std::span<const AlarmSetting> thresholds) {
  PeriodFigures out;
  out.start = start;
  out.end = std::max(start, end);
  out.period_seconds = std::max(0.0, to_epoch_seconds(out.end) - to_epoch_seconds(start));
  out.rows = static_cast<int>(samples.size());
  const RowSpans spans = row_spans(samples, to_epoch_seconds(start), to_epoch_seconds(out.end));

  // The set drops duplicates and sorts: steps of 59.6 and 60.3 seconds both become 60.
  std::set<int> intervals;
  for (std::size_t i = 0; i < samples.size(); ++i) {
    if (spans.usual_step[i] > 0)
      intervals.insert(static_cast<int>(std::lround(spans.usual_step[i])));
  }
  out.intervals.assign(intervals.begin(), intervals.end());
  out.gaps = gaps_of(samples, spans, to_epoch_seconds(start), to_epoch_seconds(out.end));

  for (std::size_t p = 0; p < static_cast<std::size_t>(MAX_PROBES); ++p) {
    const AlarmSetting alarm = p < thresholds.size() ? thresholds[p] : AlarmSetting{};
    ProbeFigures& f = out.probes[p];
    MktSum mkt;
    double sum = 0;
    double with_data = 0;
    std::optional<Excursion> open;
    // The strict comparison keeps the earlier of two equally long excursions. Without an open one
    // this does nothing.
    const auto close_excursion = [&] {
      if (!open) return;
      ++f.excursions;
      if (!f.longest || open->seconds > f.longest->seconds) f.longest = open;
      open.reset();
    };
    for (std::size_t i = 0; i < samples.size(); ++i) {
      const Sample& s = samples[i];
      const double held = spans.to[i] - spans.from[i];
      const Place place = place_of(s, p, alarm);
      // Skipping leaves an open excursion open and keeps the row's time out of with_data, so it
      // ends up in no_data_seconds.
      if (place == Place::no_data) continue;
      const double t = *s.temperature_at(p);
      ++f.readings;
      sum += t;
      if (!f.min || t < f.min->value) f.min = Extreme{t, s.timestamp};
      if (!f.max || t > f.max->value) f.max = Extreme{t, s.timestamp};
      mkt.add(t, held);
      with_data += held;
      const LocalTime stops = s.timestamp + std::chrono::microseconds(std::llround(held * 1e6));
      if (place == Place::in_range) {
        f.in_range_seconds += held;
        close_excursion();
        continue;
      }
      const auto side = place == Place::above ? Excursion::Side::above : Excursion::Side::below;
      (place == Place::above ? f.above_seconds : f.below_seconds) += held;
      // With high 8, low 2 and 60 seconds a row, the readings 9, none, 9, 1 give two excursions:
      // above for 120 seconds, then below for 60.
      if (open && open->side != side) close_excursion();
      if (!open) open = Excursion{side, s.timestamp, s.timestamp, 0};
      open->seconds += held;
      open->end = stops;
    }
    // One still open after the last row is counted here.
    close_excursion();
    // A plain average over readings, unlike the MKT, which weighs them by time held.
    if (f.readings > 0) f.mean = sum / f.readings;
    f.mkt = mkt.value();
    f.no_data_seconds = std::max(0.0, out.period_seconds - with_data);
  }
  return out;
}

}  // namespace kaldo
