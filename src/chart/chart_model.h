// The temperature chart without its drawing: the samples it holds, the alarm
// thresholds it shows, the visible time window (automatic, fixed or following
// the newest sample), zoom and pan, and the scaling of both axes.
//
// Time values are POSIX seconds (fraction kept) of each sample's local
// timestamp. Every operation that changes what is shown ends with redraw(),
// which the drawn chart overrides.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <span>
#include <tuple>
#include <utility>
#include <vector>

#include "settings/settings.h"
#include "storage/sample.h"

namespace kaldo {

// How one probe's reading of one sample takes part in its line.
enum class PointKind : std::uint8_t {
  point,  // a valid reading: a vertex of the line
  gap,    // absent or not valid: ends the line
  skip,   // the sample has no entry for the probe: passed over, the line goes on
};

// One probe's readings laid out flat, one entry per sample, so that a day of
// samples can be scanned per probe without touching the samples themselves.
struct ProbeSeries {
  std::vector<double> value;  // the reading where kind is point, else 0
  std::vector<PointKind> kind;
};

class ChartModel {
 public:
  static constexpr double MIN_WINDOW_SECONDS = 60.0;
  static constexpr double MAX_WINDOW_SECONDS = 604800.0;
  // Until told otherwise no step between samples is an outage.
  static constexpr double NO_GAPS = std::numeric_limits<double>::infinity();

  ChartModel();
  virtual ~ChartModel();
  ChartModel(const ChartModel&) = delete;
  ChartModel& operator=(const ChartModel&) = delete;

  // The explicit window; valid when both ends are present and view_end > view_start.
  std::optional<double> view_start;
  std::optional<double> view_end;
  // While set, each appended sample slides an explicit window so that it ends there.
  bool follow_latest = false;
  // Thresholds drawn as dashed lines; enabled ones widen the value range.
  std::vector<AlarmSetting> alarms = std::vector<AlarmSetting>(MAX_PROBES);
  // "Now" as a time value; the wall clock unless a test puts its own here.
  std::function<double()> now;

  const std::vector<Sample>& samples() const { return samples_; }
  const std::vector<double>& _timestamps() const { return timestamps_; }
  const ProbeSeries& _series(std::size_t probe) const { return series_.at(probe); }

  // Keeps the list (hand it over with std::move to spare a copy). Without
  // keep_view the view becomes automatic.
  void set_samples(std::vector<Sample> samples, bool keep_view = false);
  // A sample of another local date than the last one starts a new list.
  void append_sample(const Sample& sample);
  // Keeps its own copy: callers hand in the new list after every change.
  void set_alarms(std::vector<AlarmSetting> alarms);
  // Two consecutive samples further apart than this are an outage: the
  // lines break there and the cursor shows nothing inside it.
  void set_gap_seconds(double seconds);
  double gap_seconds() const { return gap_seconds_; }
  // Whether the step from sample i - 1 to sample i is an outage.
  bool _gap_before(std::size_t i) const {
    return i > 0 && i < timestamps_.size() && timestamps_[i] - timestamps_[i - 1] > gap_seconds_;
  }
  // Factors below 1 zoom in; the time center_ts keeps its place in the window.
  void zoom(double factor, std::optional<double> center_ts = std::nullopt);
  // Positive fractions of the span move towards later times.
  void pan(double fraction);
  void show_24h();
  void show_all();

  // Repaints from the model; the model alone has nothing to paint.
  virtual void redraw() {}

  // First and last sample of the list, or the hour up to now when empty.
  std::pair<double, double> _data_time_bounds() const;
  // The explicit window when valid, else the data bounds.
  std::pair<double, double> _time_bounds() const;
  // Index range [first, last) of every sample with x0 <= t <= x1 plus the one
  // just before and the one just after the window.
  std::pair<std::size_t, std::size_t> _visible_range(double x0, double x1) const;
  std::span<const Sample> _visible_samples(double x0, double x1) const;
  // Value range of the given samples' valid readings and the enabled thresholds.
  std::pair<double, double> _y_bounds(std::span<const Sample> visible) const;
  // The same for the samples of an index range, from the flat series.
  std::pair<double, double> _y_bounds_of_range(std::size_t first, std::size_t last) const;
  static double _map(double value, double a0, double a1, double b0, double b1);
  // Time bounds with span = max(MIN_WINDOW_SECONDS, x1 - x0).
  std::tuple<double, double, double> _current_span() const;
  // Index of the sample nearest to ts in the whole list (the later one on a
  // tie); absent when the chart holds no samples.
  std::optional<std::size_t> _nearest_index(double ts) const;
  // The sample the cursor shows at ts: the nearest one, unless ts lies in an
  // outage (or before the first or after the last sample) further than half
  // the outage threshold and further than `reach` seconds from it.
  std::optional<std::size_t> _cursor_index(double ts, double reach) const;

 private:
  void clear_data();
  void push_back(Sample sample, double t);
  std::pair<double, double> value_range(double lo, double hi, bool any) const;

  std::vector<Sample> samples_;
  std::vector<double> timestamps_;
  std::array<ProbeSeries, MAX_PROBES> series_;
  double gap_seconds_ = NO_GAPS;
};

// Whether probe p of a sample is a vertex, a break or absent from the sample.
PointKind point_kind(const Sample& sample, std::size_t probe);

// The wall clock as a time value.
double wall_clock_seconds();

}  // namespace kaldo
