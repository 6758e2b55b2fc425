// Small texts the window builds from values: the interval drop-down's
// entries and the threshold cells, and catalogue texts as Qt strings.
#pragma once

#include <QString>
#include <string>
#include <string_view>

#include "i18n/i18n.h"

namespace kaldo {

// "5 s" below a minute, else whole minutes: "1 min", "15 min".
std::string interval_label(int seconds, std::string_view language);

// "12.50 °C", or the `disabled` text when the threshold is off.
std::string alarm_text(bool enabled, double value, std::string_view language);

inline QString qs(const std::string& text) { return QString::fromStdString(text); }

// A catalogue text in `language`, for a widget.
inline QString qtr(std::string_view language, std::string_view key, const TrArgs& args = {}) {
  return qs(tr(language, key, args));
}

}  // namespace kaldo
