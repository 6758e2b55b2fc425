#include "chart/chart_text.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>

#include "common/local_time.h"

namespace kaldo {

namespace {

std::string fixed(double value, int decimals) {
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
  return r.ec == std::errc{} ? std::string(buf, r.ptr) : std::string("—");
}

}  // namespace

std::string chart_time_label(double time_value, bool with_date) {
  using namespace std::chrono;
  const LocalTime t = local_from_epoch(time_value);
  const auto day = floor<days>(t);
  const year_month_day ymd{day};
  const hh_mm_ss<microseconds> tod{t - day};
  const int hh = static_cast<int>(tod.hours().count());
  const int mm = static_cast<int>(tod.minutes().count());
  char buf[32];
  if (with_date) {
    std::snprintf(buf, sizeof buf, "%02u.%02u %02d:%02d", static_cast<unsigned>(ymd.day()),
                  static_cast<unsigned>(ymd.month()), hh, mm);
  } else {
    std::snprintf(buf, sizeof buf, "%02d:%02d", hh, mm);
  }
  return buf;
}

std::string chart_value_label(double value) {
  // Rounded like the two-decimal texts (half to even on the exact value);
  // a value that rounds to zero is shown as "0", never "-0".
  std::string s = fixed(value, 0);
  if (s == "-0") s = "0";
  return s;
}

std::string format_temperature(double celsius) { return fixed(celsius, 2); }

std::string cursor_text(const Sample& sample) {
  std::string out = format_date_time(sample.timestamp);
  for (std::size_t p = 0; p < static_cast<std::size_t>(MAX_PROBES); ++p) {
    out += "\nS" + std::to_string(p + 1) + ": ";
    const auto t = sample.temperature_at(p);
    if (t && sample.valid_at(p)) {
      out += format_temperature(*t) + " °C";
    } else {
      out += "—";
    }
  }
  return out;
}

}  // namespace kaldo
