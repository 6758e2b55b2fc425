#include "chart/chart_text.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <optional>

#include "common/local_time.h"

namespace kaldo {

namespace {

constexpr double DAY_SECONDS = 86400.0;

std::string fixed(double value, int decimals) {
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
  return r.ec == std::errc{} ? std::string(buf, r.ptr) : std::string("—");
}

}  // namespace

std::string chart_time_label(double time_value, TimeUnit unit, bool with_date) {
  using namespace std::chrono;
  const LocalTime t = local_from_epoch(time_value);
  const auto day = floor<days>(t);
  const year_month_day ymd{day};
  const hh_mm_ss<microseconds> tod{t - day};
  const unsigned dd = static_cast<unsigned>(ymd.day());
  const unsigned mo = static_cast<unsigned>(ymd.month());
  const int hh = static_cast<int>(tod.hours().count());
  const int mm = static_cast<int>(tod.minutes().count());
  const int ss = static_cast<int>(tod.seconds().count());
  char buf[32];
  switch (unit) {
    case TimeUnit::day:
      std::snprintf(buf, sizeof buf, "%02u.%02u", dd, mo);
      break;
    case TimeUnit::minute:
      if (with_date)
        std::snprintf(buf, sizeof buf, "%02u.%02u %02d:%02d", dd, mo, hh, mm);
      else
        std::snprintf(buf, sizeof buf, "%02d:%02d", hh, mm);
      break;
    case TimeUnit::second:
      if (with_date)
        std::snprintf(buf, sizeof buf, "%02u.%02u %02d:%02d:%02d", dd, mo, hh, mm, ss);
      else
        std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", hh, mm, ss);
      break;
  }
  return buf;
}

TimeUnit time_unit_of_step(double step) {
  if (step < 60) return TimeUnit::second;
  if (step < DAY_SECONDS) return TimeUnit::minute;
  return TimeUnit::day;
}

double time_tick_step(double x0, double x1, double plot_width, const LabelWidth& label_width) {
  const double span = std::max(x1 - x0, 1.0);
  const bool dated = local_date(local_from_epoch(x0)) != local_date(local_from_epoch(x1));
  const auto fits = [&](double step) {
    if (span / step > MAX_TIME_STEPS) return false;
    const TimeUnit unit = time_unit_of_step(step);
    const double room = label_width(unit, dated && unit != TimeUnit::day) + 16;
    return span / step * room <= plot_width;
  };
  for (double step : TIME_STEPS) {
    if (fits(step)) return step;
  }
  double days = 2;
  while (!fits(days * DAY_SECONDS) && days < 1e6) days *= 2;
  return days * DAY_SECONDS;
}

std::vector<TimeTick> time_ticks(double x0, double x1, double step) {
  using namespace std::chrono;
  std::vector<TimeTick> out;
  if (!(x1 >= x0) || !(step > 0) || !std::isfinite(x0) || !std::isfinite(x1)) return out;
  const TimeUnit unit = time_unit_of_step(step);
  const bool dated = local_date(local_from_epoch(x0)) != local_date(local_from_epoch(x1));
  // Counted in local time from the midnight before x0, so ticks fall on
  // whole minutes, hours and days of the clock on the wall.
  const LocalTime start = local_from_epoch(x0);
  const auto midnight = floor<days>(start);
  const double offset = duration<double>(start - midnight).count();
  const double whole_days = std::floor(step / DAY_SECONDS);
  std::optional<LocalDate> previous_date;
  std::string previous_label;
  for (double k = std::ceil(offset / step); out.size() < 1000; ++k) {
    const auto since_midnight = duration_cast<microseconds>(
        duration<double>(unit == TimeUnit::day ? k * whole_days * DAY_SECONDS : k * step));
    const double t = to_epoch_seconds(LocalTime{midnight} + since_midnight);
    if (t > x1) break;
    // A local time that a clock change skips or repeats maps back out of order.
    if (t < x0 || (!out.empty() && t <= out.back().time)) continue;
    const LocalDate date = local_date(local_from_epoch(t));
    const bool with_date =
        unit != TimeUnit::day && (previous_date ? date != *previous_date : dated);
    std::string label = chart_time_label(t, unit, with_date);
    previous_date = date;
    if (label == previous_label) continue;
    previous_label = label;
    out.push_back({t, std::move(label)});
  }
  return out;
}

std::string chart_value_label(double value) {
  // Rounded like the two-decimal texts (half to even on the exact value);
  // a value that rounds to zero is shown as "0", never "-0".
  std::string s = fixed(value, 0);
  if (s == "-0") s = "0";
  return s;
}

std::string format_temperature(double celsius) { return fixed(celsius, 2); }

std::string cursor_text(const Sample& sample, const std::vector<AlarmSetting>& probes) {
  std::string out = format_date_time(sample.timestamp);
  for (std::size_t p = 0; p < static_cast<std::size_t>(MAX_PROBES); ++p) {
    if (p < probes.size() && !probes[p].in_use) continue;
    out += "\n" + probe_label(probes, static_cast<int>(p)) + ": ";
    const auto t = sample.temperature_at(p);
    if (t && sample.present_at(p) && sample.valid_at(p)) {
      out += format_temperature(*t) + " °C";
    } else {
      out += "—";
    }
  }
  return out;
}

}  // namespace kaldo
