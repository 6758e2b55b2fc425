#include "chart/chart_model.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>

#include "common/local_time.h"

namespace kaldo {

namespace {

constexpr double DAY_SECONDS = 86400.0;
constexpr double EMPTY_WINDOW_SECONDS = 3600.0;

// Time values for a whole list. The local-time conversion is slow on some
// systems (a zone lookup per call), so it runs once per local hour and the
// rest of the hour is added on; an hour that is not exactly 3600 s long (a
// clock change) is converted sample by sample. The result is the same as
// to_epoch_seconds for every sample.
class BatchTimeValues {
 public:
  double operator()(LocalTime t) {
    using namespace std::chrono;
    const auto hour = floor<hours>(t);
    if (!hour_ || *hour_ != hour) {
      hour_ = hour;
      base_ = to_epoch_seconds(LocalTime{hour});
      usable_ = to_epoch_seconds(LocalTime{hour + hours{1}}) - base_ == 3600.0;
    }
    if (!usable_) return to_epoch_seconds(t);
    const auto in_hour = t - LocalTime{hour};
    const auto whole = floor<seconds>(in_hour);
    // Same arithmetic as to_epoch_seconds: whole seconds, then the fraction.
    return (base_ + static_cast<double>(whole.count())) +
           static_cast<double>((in_hour - whole).count()) / 1e6;
  }

 private:
  std::optional<std::chrono::local_time<std::chrono::hours>> hour_;
  double base_ = 0.0;
  bool usable_ = false;
};

// First index whose time value is >= x (lower) or > x (upper). Written out so
// that it stays well defined when the list does not ascend.
std::size_t first_not_before(const std::vector<double>& ts, double x) {
  std::size_t lo = 0, hi = ts.size();
  while (lo < hi) {
    const std::size_t mid = lo + (hi - lo) / 2;
    if (ts[mid] < x)
      lo = mid + 1;
    else
      hi = mid;
  }
  return lo;
}

std::size_t first_after(const std::vector<double>& ts, double x) {
  std::size_t lo = 0, hi = ts.size();
  while (lo < hi) {
    const std::size_t mid = lo + (hi - lo) / 2;
    if (ts[mid] <= x)
      lo = mid + 1;
    else
      hi = mid;
  }
  return lo;
}

}  // namespace

double wall_clock_seconds() {
  using namespace std::chrono;
  return duration<double>(system_clock::now().time_since_epoch()).count();
}

ChartModel::ChartModel() : now(wall_clock_seconds) {}

ChartModel::~ChartModel() = default;

void ChartModel::changed() {
  if (on_change_) on_change_();
}

void ChartModel::clear_data() {
  samples_.clear();
  timestamps_.clear();
  lod_.clear();
  times_ascend_ = true;
}

void ChartModel::set_samples(std::vector<Sample>&& samples, bool keep_view) {
  samples_ = std::move(samples);
  samples.clear();
  timestamps_.clear();
  timestamps_.shrink_to_fit();
  timestamps_.reserve(samples_.size());
  BatchTimeValues time_value;
  times_ascend_ = true;
  for (const auto& sample : samples_) {
    const double t = time_value(sample.timestamp);
    if (!timestamps_.empty() && t < timestamps_.back()) times_ascend_ = false;
    timestamps_.push_back(t);
  }
  lod_.build(samples_, timestamps_);
  if (!keep_view) {
    view_start.reset();
    view_end.reset();
    follow_latest = false;
  }
  changed();
}

void ChartModel::append_sample(const Sample& sample) {
  if (!samples_.empty() && local_date(samples_.back().timestamp) != local_date(sample.timestamp)) {
    clear_data();
    view_start.reset();
    view_end.reset();
  }
  const double t = to_epoch_seconds(sample.timestamp);
  if (!timestamps_.empty() && t < timestamps_.back()) times_ascend_ = false;
  samples_.push_back(sample);
  timestamps_.push_back(t);
  lod_.append(samples_, timestamps_);
  if (follow_latest && view_start && view_end) {
    const double span = *view_end - *view_start;
    view_end = t;
    view_start = t - span;
  }
  changed();
}

void ChartModel::set_alarms(std::vector<AlarmSetting> new_alarms) {
  alarms = std::move(new_alarms);
  changed();
}

void ChartModel::set_threshold_steps(std::vector<ThresholdStep> steps) {
  threshold_steps = std::move(steps);
  changed();
}

void ChartModel::set_gap_seconds(double seconds) {
  // Not a number would make every comparison false: no outages, as unset.
  if (std::isnan(seconds)) seconds = NO_GAPS;
  if (seconds == gap_seconds_) return;
  gap_seconds_ = seconds;
  changed();
}

void ChartModel::zoom(double factor, std::optional<double> center_ts) {
  const auto [x0, x1, span] = current_span();
  const double new_span = std::clamp(span * factor, MIN_WINDOW_SECONDS, MAX_WINDOW_SECONDS);
  const double center = center_ts.value_or((x0 + x1) / 2.0);
  const double ratio = std::clamp((center - x0) / span, 0.0, 1.0);
  view_start = center - ratio * new_span;
  view_end = *view_start + new_span;
  follow_latest = false;
  changed();
}

void ChartModel::pan(double fraction) {
  const auto [x0, x1, span] = current_span();
  const double shift = span * fraction;
  view_start = x0 + shift;
  view_end = x1 + shift;
  follow_latest = false;
  changed();
}

void ChartModel::show_24h() {
  const double end = timestamps_.empty() ? now() : timestamps_.back();
  view_end = end;
  view_start = end - DAY_SECONDS;
  follow_latest = true;
  changed();
}

void ChartModel::show_all() {
  view_start.reset();
  view_end.reset();
  follow_latest = false;
  changed();
}

void ChartModel::set_view(std::optional<double> start, std::optional<double> end, bool follow) {
  view_start = start;
  view_end = end;
  follow_latest = follow;
  changed();
}

std::pair<double, double> ChartModel::data_time_bounds() const {
  if (timestamps_.empty()) {
    const double t = now();
    return {t - EMPTY_WINDOW_SECONDS, t};
  }
  const double x0 = timestamps_.front();
  double x1 = timestamps_.back();
  if (x1 <= x0) x1 = x0 + MIN_WINDOW_SECONDS;
  return {x0, x1};
}

std::pair<double, double> ChartModel::time_bounds() const {
  if (view_start && view_end && *view_end > *view_start) return {*view_start, *view_end};
  return data_time_bounds();
}

std::pair<std::size_t, std::size_t> ChartModel::visible_range(double x0, double x1) const {
  if (timestamps_.empty()) return {0, 0};
  const std::size_t lo = first_not_before(timestamps_, x0);
  const std::size_t first = lo == 0 ? 0 : lo - 1;
  const std::size_t last = std::min(first_after(timestamps_, x1) + 1, timestamps_.size());
  // Out-of-order time values can make the searches cross: nothing is visible then.
  return {first, std::max(first, last)};
}

std::span<const Sample> ChartModel::visible_samples(double x0, double x1) const {
  const auto [first, last] = visible_range(x0, x1);
  return std::span<const Sample>(samples_).subspan(first, last - first);
}

std::pair<double, double> ChartModel::value_range(double lo, double hi, bool any) const {
  for (const auto& a : alarms) {
    if (a.low_enabled) {
      lo = std::min(lo, a.low);
      hi = std::max(hi, a.low);
      any = true;
    }
    if (a.high_enabled) {
      lo = std::min(lo, a.high);
      hi = std::max(hi, a.high);
      any = true;
    }
  }
  if (!any) return {0.0, 100.0};
  double y0 = lo, y1 = hi;
  if (y1 - y0 < 10.0) {
    const double mid = (y0 + y1) / 2.0;
    y0 = mid - 5.0;
    y1 = mid + 5.0;
  }
  const double margin = std::max(2.0, (y1 - y0) * 0.12);
  return {y0 - margin, y1 + margin};
}

std::pair<double, double> ChartModel::y_bounds(std::span<const Sample> visible) const {
  double lo = std::numeric_limits<double>::infinity();
  double hi = -lo;
  bool any = false;
  for (const auto& sample : visible) {
    for (std::size_t p = 0; p < MAX_PROBES; ++p) {
      if (!drawn(p) || point_kind(sample, p) != PointKind::point) continue;
      const double v = *sample.readings.temperature(p);
      lo = std::min(lo, v);
      hi = std::max(hi, v);
      any = true;
    }
  }
  return value_range(lo, hi, any);
}

std::pair<double, double> ChartModel::y_bounds_of_range(std::size_t first, std::size_t last) const {
  const auto range = lod_.value_range(samples_, first, std::min(last, samples_.size()));
  if (!range) return value_range(0, 0, false);
  return value_range(range->first, range->second, true);
}

std::tuple<double, double, double> ChartModel::current_span() const {
  const auto [x0, x1] = time_bounds();
  return {x0, x1, std::max(MIN_WINDOW_SECONDS, x1 - x0)};
}

std::optional<std::size_t> ChartModel::nearest_index(double ts) const {
  if (timestamps_.empty()) return std::nullopt;
  const std::size_t k = first_not_before(timestamps_, ts);
  if (k == 0) return 0;
  if (k == timestamps_.size()) return k - 1;
  // Equal distances choose the later sample.
  if (std::abs(ts - timestamps_[k - 1]) < std::abs(timestamps_[k] - ts)) return k - 1;
  return k;
}

std::optional<std::size_t> ChartModel::cursor_index(double ts, double reach) const {
  const auto nearest = nearest_index(ts);
  if (!nearest) return std::nullopt;
  const std::size_t k = first_not_before(timestamps_, ts);
  // The step the pointer lies in; beyond either end of the list it has no end.
  const bool in_gap = k == 0 || k == timestamps_.size() || gap_before(k);
  if (!in_gap) return nearest;
  if (std::abs(ts - timestamps_[*nearest]) <= std::max(gap_seconds_ / 2, reach)) return nearest;
  return std::nullopt;
}

}  // namespace kaldo
