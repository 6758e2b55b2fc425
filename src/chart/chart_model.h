// The temperature chart without its drawing: the samples it holds, the alarm
// thresholds it shows, the outage threshold, the visible time window
// (automatic, fixed or following the newest sample), zoom and pan, and the
// scaling of the value axis.
//
// Time values are POSIX seconds (fraction kept) of each sample's local
// timestamp. The list is held once, as handed over; beside it the model keeps
// one time value per sample and the levels of detail (lod_index.h) that let a
// window be scaled and drawn without walking every sample. Every operation
// that changes what is shown ends by calling the change handler, through
// which the drawn chart repaints.
#pragma once

#include <cstddef>
#include <functional>
#include <limits>
#include <optional>
#include <span>
#include <tuple>
#include <utility>
#include <vector>

#include "chart/lod_index.h"
#include "model/alarm_setting.h"
#include "model/sample.h"

namespace kaldo {

class ChartModel {
 public:
  static constexpr double MIN_WINDOW_SECONDS = 60.0;
  static constexpr double MAX_WINDOW_SECONDS = 604800.0;
  // Until told otherwise no step between samples is an outage.
  static constexpr double NO_GAPS = std::numeric_limits<double>::infinity();

  ChartModel();
  ~ChartModel();
  ChartModel(const ChartModel&) = delete;
  ChartModel& operator=(const ChartModel&) = delete;

  // The explicit window; valid when both ends are present and view_end > view_start.
  std::optional<double> view_start;
  std::optional<double> view_end;
  // While set, each appended sample slides an explicit window so that it ends there.
  bool follow_latest = false;
  // Thresholds drawn as dashed lines; enabled ones widen the value range.
  std::vector<AlarmSetting> alarms = std::vector<AlarmSetting>(MAX_PROBES);
  // The thresholds as they changed over time (a past period): each from its
  // time value until the next one's. Empty: `alarms` throughout.
  struct ThresholdStep {
    double from = 0.0;
    std::vector<AlarmSetting> alarms;
  };
  std::vector<ThresholdStep> threshold_steps;
  void set_threshold_steps(std::vector<ThresholdStep> steps);
  // "Now" as a time value; the wall clock unless a test puts its own here.
  std::function<double()> now;

  // Called at the end of every change below.
  void set_on_change(std::function<void()> on_change) { on_change_ = std::move(on_change); }

  const std::vector<Sample>& samples() const { return samples_; }
  const std::vector<double>& timestamps() const { return timestamps_; }
  const LodIndex& lod() const { return lod_; }
  // Whether the time values never go back; the index serves drawing only then.
  bool times_ascend() const { return times_ascend_; }

  // Takes the list over. Without keep_view the view becomes automatic.
  void set_samples(std::vector<Sample>&& samples, bool keep_view = false);
  // A sample of another local date than the last one starts a new list.
  void append_sample(const Sample& sample);
  // Keeps its own copy: callers hand in the new list after every change.
  void set_alarms(std::vector<AlarmSetting> alarms);
  // Whether probe p's line is drawn: a probe not in use is not.
  bool drawn(std::size_t probe) const { return probe >= alarms.size() || alarms[probe].in_use; }
  // Two consecutive samples further apart than this are an outage: the
  // lines break there and the cursor shows nothing inside it.
  void set_gap_seconds(double seconds);
  double gap_seconds() const { return gap_seconds_; }
  // Whether the step from sample i - 1 to sample i is an outage.
  bool gap_before(std::size_t i) const {
    return i > 0 && i < timestamps_.size() && timestamps_[i] - timestamps_[i - 1] > gap_seconds_;
  }
  // Factors below 1 zoom in; the time center_ts keeps its place in the window.
  void zoom(double factor, std::optional<double> center_ts = std::nullopt);
  // Positive fractions of the span move towards later times.
  void pan(double fraction);
  void show_24h();
  void show_all();
  // Sets the explicit window (and whether it follows) in one change.
  void set_view(std::optional<double> start, std::optional<double> end, bool follow);

  // First and last sample of the list, or the hour up to now when empty.
  std::pair<double, double> data_time_bounds() const;
  // The explicit window when valid, else the data bounds.
  std::pair<double, double> time_bounds() const;
  // Index range [first, last) of every sample with x0 <= t <= x1 plus the one
  // just before and the one just after the window.
  std::pair<std::size_t, std::size_t> visible_range(double x0, double x1) const;
  std::span<const Sample> visible_samples(double x0, double x1) const;
  // Value range of the given samples' valid readings and the enabled
  // thresholds, looking at every sample.
  std::pair<double, double> y_bounds(std::span<const Sample> visible) const;
  // The same for the samples of an index range, from the levels of detail.
  std::pair<double, double> y_bounds_of_range(std::size_t first, std::size_t last) const;
  // Time bounds with span = max(MIN_WINDOW_SECONDS, x1 - x0).
  std::tuple<double, double, double> current_span() const;
  // Index of the sample nearest to ts in the whole list (the later one on a
  // tie); absent when the chart holds no samples.
  std::optional<std::size_t> nearest_index(double ts) const;
  // The sample the cursor shows at ts: the nearest one, unless ts lies in an
  // outage (or before the first or after the last sample) further than half
  // the outage threshold and further than `reach` seconds from it.
  std::optional<std::size_t> cursor_index(double ts, double reach) const;

 private:
  void changed();
  void clear_data();
  std::pair<double, double> value_range(double lo, double hi, bool any) const;

  std::vector<Sample> samples_;
  std::vector<double> timestamps_;
  LodIndex lod_;
  bool times_ascend_ = true;
  double gap_seconds_ = NO_GAPS;
  std::function<void()> on_change_;
};

// The wall clock as a time value.
double wall_clock_seconds();

}  // namespace kaldo
