// Arbitrary bytes as a cache file of day summaries and as a day file. A cache
// file is either refused or read back whole: written again, it reads as the
// same summary. A day file's summary never gives a probe more time than the
// day has, however its rows' times jump.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "history/day_summary.h"
#include "history/summary_cache.h"

namespace {

using namespace kaldo;

void check(bool ok) {
  if (!ok) std::abort();
}

void cache_file(std::string_view bytes) {
  for (const bool buckets : {false, true}) {
    const auto decoded = decode_summary(bytes, buckets);
    if (!decoded) continue;
    const auto again = decode_summary(encode_summary(decoded->key, decoded->summary), buckets);
    check(again && again->key == decoded->key && again->summary == decoded->summary);
  }
}

void day_file(std::string_view bytes) {
  const LocalDate day{std::chrono::year{2026}, std::chrono::month{3}, std::chrono::day{29}};
  std::string text(bytes);
  text.append(8, '\0');  // the padding the reader may load past the end
  const DaySummary s = summarize_day_bytes(day, {text.data(), bytes.size()});
  const double period = s.period_seconds();
  check(s.covered_seconds >= 0 && s.covered_seconds <= period + 1e-6);
  for (const ProbeDayAggregate& a : s.probes) {
    double held = 0;
    for (const double seconds : a.seconds) {
      check(seconds >= 0);
      held += seconds;
    }
    check(held <= period + 1e-6);
    check(a.readings <= s.rows);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (data[0] & 1)
    cache_file(bytes);
  else
    day_file(bytes);
  return 0;
}
