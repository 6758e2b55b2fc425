/*
 * Checks one probe's settings and makes its label. alarm_fault tests in a fixed order and returns
 * the first fault it meets, taking the name's result from name_fault between the thresholds and
 * the delay. Nothing here changes a setting or keeps state.
 */
#include "model/alarm_setting.h"

#include <cmath>

#include "common/utf8_text.h"

namespace kaldo {

bool AlarmSetting::same_rules(const AlarmSetting& other) const {
  return low_enabled == other.low_enabled && low == other.low &&
         high_enabled == other.high_enabled && high == other.high && in_use == other.in_use &&
         delay_minutes == other.delay_minutes && hysteresis == other.hysteresis;
}

bool threshold_in_range(double value) {
  return value >= THRESHOLD_LOWEST && value <= THRESHOLD_HIGHEST;
}

AlarmFault name_fault(std::string_view name) {
  // Comes first because the loops below count on well-formed UTF-8.
  if (!is_valid_utf8(name)) return AlarmFault::name_not_text;
  std::size_t characters = 0;
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    // C0 controls and DEL; a torn CSV row or a name over two lines starts here.
    if (byte < 0x20 || byte == 0x7F) return AlarmFault::name_not_text;
    // Continuation bytes (10xxxxxx) are not counted, so "ó" (C3 B3) adds one character, not two.
    if ((byte & 0xC0) != 0x80) ++characters;
  }
  // C1 controls (U+0080 to U+009F) are two bytes: C2 80 to C2 9F.
  for (std::size_t i = 0; i + 1 < name.size(); ++i) {
    if (static_cast<unsigned char>(name[i]) == 0xC2 &&
        static_cast<unsigned char>(name[i + 1]) < 0xA0)
      return AlarmFault::name_not_text;
  }
  if (characters > PROBE_NAME_LONGEST) return AlarmFault::name_too_long;
  return AlarmFault::none;
}

AlarmFault alarm_fault(const AlarmSetting& alarm) {
  // Equal thresholds fail too: low 5 with high 5 would leave no reading in order. With either one
  // off, their order does not matter.
  if (alarm.low_enabled && alarm.high_enabled && alarm.low >= alarm.high)
    return AlarmFault::low_not_below_high;
  if (!threshold_in_range(alarm.low)) return AlarmFault::low_out_of_range;
  if (!threshold_in_range(alarm.high)) return AlarmFault::high_out_of_range;
  if (const AlarmFault f = name_fault(alarm.name); f != AlarmFault::none) return f;
  if (alarm.delay_minutes < 0 || alarm.delay_minutes > DELAY_MINUTES_HIGHEST)
    return AlarmFault::delay_out_of_range;
  // Written as a negated range so that NaN, which fails every comparison, is a fault.
  if (!(alarm.hysteresis >= 0.0 && alarm.hysteresis <= HYSTERESIS_HIGHEST))
    return AlarmFault::hysteresis_out_of_range;
  return AlarmFault::none;
}

std::string probe_label(const std::vector<AlarmSetting>& settings, int probe) {
  if (probe < 0) return "—";
  const auto i = static_cast<std::size_t>(probe);
  if (i < settings.size() && !settings[i].name.empty()) return settings[i].name;
  return "S" + std::to_string(probe + 1);
}

}  // namespace kaldo
