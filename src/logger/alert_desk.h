// The alerts' part of the session: fed the session's state after every
// change and at every tick, it keeps AlarmAlerts and says what the desktop
// (and anyone else told of alerts) should do.
#pragma once

#include <optional>
#include <vector>

#include "logger/alarm_alerts.h"
#include "logger/session_listener.h"

namespace kaldo {

class AlertDesk {
 public:
  // The state at monotonic `now`; `sound_on`: the audible signal's switch.
  AlertUpdate update(const AlertInput& input, double now, bool sound_on);
  // Acknowledges every alarm standing now; returns those that were waiting.
  std::vector<Alarm> acknowledge();

  const std::vector<Alarm>& standing() const { return alerts_.alarms(); }
  bool unacknowledged() const { return alerts_.unacknowledged(); }
  AlertLevel level() const { return alerts_.level(); }

 private:
  AlarmAlerts alerts_;
};

}  // namespace kaldo
