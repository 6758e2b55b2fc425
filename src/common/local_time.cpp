#include "common/local_time.h"

#include <cmath>
#include <cstdio>
#include <ctime>

namespace kaldo {

namespace {

std::tm to_local_tm(std::time_t t) {
  std::tm out{};
#ifdef _WIN32
  localtime_s(&out, &t);
#else
  localtime_r(&t, &out);
#endif
  return out;
}

LocalTime from_tm(const std::tm& tm, long long micros) {
  using namespace std::chrono;
  const auto day = local_days{year{tm.tm_year + 1900} / (tm.tm_mon + 1) / tm.tm_mday};
  return LocalTime{day} + hours{tm.tm_hour} + minutes{tm.tm_min} + seconds{tm.tm_sec} +
         microseconds{micros};
}

}  // namespace

LocalTime local_now() {
  using namespace std::chrono;
  const auto now = time_point_cast<microseconds>(system_clock::now());
  const auto secs = floor<seconds>(now);
  const auto micros = (now - secs).count();
  return from_tm(to_local_tm(system_clock::to_time_t(secs)), micros);
}

LocalTime local_from_epoch(double seconds) {
  const double whole = std::floor(seconds);
  auto micros = static_cast<long long>(std::llround((seconds - whole) * 1e6));
  auto t = static_cast<std::time_t>(whole);
  if (micros >= 1000000) {
    micros -= 1000000;
    t += 1;
  }
  return from_tm(to_local_tm(t), micros);
}

double to_epoch_seconds(LocalTime t) {
  using namespace std::chrono;
  const auto day = floor<days>(t);
  const year_month_day ymd{day};
  const hh_mm_ss<microseconds> tod{t - day};
  std::tm tm{};
  tm.tm_year = static_cast<int>(ymd.year()) - 1900;
  tm.tm_mon = static_cast<int>(static_cast<unsigned>(ymd.month())) - 1;
  tm.tm_mday = static_cast<int>(static_cast<unsigned>(ymd.day()));
  tm.tm_hour = static_cast<int>(tod.hours().count());
  tm.tm_min = static_cast<int>(tod.minutes().count());
  tm.tm_sec = static_cast<int>(tod.seconds().count());
  tm.tm_isdst = -1;
  const std::time_t whole = std::mktime(&tm);
  return static_cast<double>(whole) + static_cast<double>(tod.subseconds().count()) / 1e6;
}

LocalTime make_local(int y, unsigned m, unsigned d, int hh, int mm, int ss, int us) {
  using namespace std::chrono;
  return LocalTime{local_days{year{y} / month{m} / day{d}}} + hours{hh} + minutes{mm} +
         seconds{ss} + microseconds{us};
}

LocalDate local_date(LocalTime t) { return LocalDate{std::chrono::floor<std::chrono::days>(t)}; }

std::string format_date(LocalDate d) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d-%02u-%02u", static_cast<int>(d.year()),
                static_cast<unsigned>(d.month()), static_cast<unsigned>(d.day()));
  return buf;
}

std::string format_time(LocalTime t) {
  using namespace std::chrono;
  const hh_mm_ss<microseconds> tod{t - floor<days>(t)};
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", static_cast<int>(tod.hours().count()),
                static_cast<int>(tod.minutes().count()), static_cast<int>(tod.seconds().count()));
  return buf;
}

std::string format_date_time(LocalTime t) {
  return format_date(local_date(t)) + " " + format_time(t);
}

std::string format_iso(LocalTime t) {
  using namespace std::chrono;
  const hh_mm_ss<microseconds> tod{t - floor<days>(t)};
  char frac[8];
  std::snprintf(frac, sizeof frac, ".%06lld", static_cast<long long>(tod.subseconds().count()));
  return format_date(local_date(t)) + "T" + format_time(t) + frac;
}

double monotonic_seconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace kaldo
