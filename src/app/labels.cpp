#include "app/labels.h"

#include "i18n/i18n.h"
#include "model/temperature_text.h"

namespace kaldo {

std::string interval_label(int seconds, std::string_view language) {
  if (seconds < 60) return std::to_string(seconds) + " " + tr(language, "seconds");
  return std::to_string(seconds / 60) + " " + tr(language, "minute");
}

std::string alarm_text(bool enabled, double value, std::string_view language) {
  if (!enabled) return tr(language, "disabled");
  return temperature_screen_text(value);
}

}  // namespace kaldo
