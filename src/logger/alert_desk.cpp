#include "logger/alert_desk.h"

namespace kaldo {

AlertUpdate AlertDesk::update(const AlertInput& input, double now, bool sound_on) {
  const AlertStep step = alerts_.update(input, now);
  AlertUpdate update;
  update.began = step.began;
  // Again with every repeat: a person who looked and went away is reminded.
  update.signal = step.sound;
  update.sound = step.sound && sound_on;
  update.standing = alerts_.alarms();
  update.level = alerts_.level();
  update.unacknowledged = alerts_.unacknowledged();
  return update;
}

std::vector<Alarm> AlertDesk::acknowledge() { return alerts_.acknowledge(); }

}  // namespace kaldo
