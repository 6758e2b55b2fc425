// The rules of alarms that reach a person: which alarms stand now, which of
// them began with the latest change (announce them), which are still waiting
// for a person to acknowledge them, when the audible signal is due again and
// how bad things are overall. Fed with the session's state after every change
// and a monotonic clock; the window turns the answers into a flashing taskbar
// entry, a tray icon, notifications and sound.
#pragma once

#include <array>
#include <optional>
#include <vector>

#include "model/probe_readings.h"
#include "model/probe_status.h"

namespace kaldo {

// The worst standing alarm: none (green), a probe missing or unreadable
// (amber), a threshold crossed or the instrument lost (red).
enum class AlertLevel { none, amber, red };

// What an alarm is about: probe 0 to 7, the instrument itself, or the record
// (nothing being saved while an instrument is in use).
inline constexpr int INSTRUMENT_ALERT = -1;
inline constexpr int RECORDING_ALERT = -2;

// Why nothing is being saved.
enum class NotSaving {
  none,
  save_error,   // rows cannot be written (disk full, folder gone, read-only)
  stopped,      // logging was stopped
  folder_held,  // another writer holds the data folder
};

// One probe as the alerts see it.
struct ProbeAlertState {
  ProbeStatus status = ProbeStatus::none;
  std::optional<double> reading;    // degrees Celsius, when valid
  std::optional<double> threshold;  // the one crossed, with a high or low alarm
};

// The state the alerts follow, taken after a change of the session.
struct AlertInput {
  bool demo = false;             // synthetic data: nothing ever alerts
  bool instrument_lost = false;  // a found instrument is gone while logging
  // Nothing is being saved while the instrument is in use (a lost instrument
  // is its own alarm).
  NotSaving not_saving = NotSaving::none;
  std::array<ProbeAlertState, MAX_PROBES> probes{};
};

struct Alarm {
  int probe = INSTRUMENT_ALERT;            // 0 to 7, INSTRUMENT_ALERT or RECORDING_ALERT
  ProbeStatus status = ProbeStatus::none;  // none for the instrument and the record
  NotSaving not_saving = NotSaving::none;  // with RECORDING_ALERT: why
  std::optional<double> reading;           // the latest one
  std::optional<double> threshold;
  double since = 0.0;  // monotonic seconds when it began
  bool acknowledged = false;
  // Gone, but no one acknowledged it yet: it waits (amber, silent) until
  // someone does.
  bool cleared = false;

  bool operator==(const Alarm&) const = default;
};

// What one update asks the window to do.
struct AlertStep {
  std::vector<Alarm> began;  // new alarms: flash, one notification each
  bool sound = false;        // play the signal now
};

class AlarmAlerts {
 public:
  static constexpr double REPEAT_SECONDS = 10.0;

  // The state after a change, at monotonic `now`. An alarm is a probe and its
  // status (or the lost instrument, or the record and why nothing is saved):
  // a change of status or of the reason is a new alarm. An alarm that is
  // gone is forgotten once acknowledged; until then it latches, cleared (a
  // stop of logging, someone's own choice, does not latch). One that comes
  // back while latched begins again. A missing probe counts only once the
  // probe has been seen: a socket that never had one is not an alarm.
  AlertStep update(const AlertInput& input, double now);

  // Acknowledges every alarm standing now and the latched ones (which are
  // forgotten); returns those that were waiting. Alarms that begin later
  // alert again.
  std::vector<Alarm> acknowledge();

  // Standing and latched alarms: the instrument first, the record, then by
  // probe.
  const std::vector<Alarm>& alarms() const { return _alarms; }
  // An alarm, standing or latched, waits for a person.
  bool unacknowledged() const;
  AlertLevel level() const;
  // When the signal sounds next; nothing while no standing alarm waits.
  std::optional<double> next_sound() const { return _next_sound; }

 private:
  std::vector<Alarm> _alarms;
  std::array<bool, MAX_PROBES> _seen{};
  std::optional<double> _next_sound;
};

// The level an alarm of this kind stands for; amber once it cleared.
AlertLevel alert_level(const Alarm& alarm);

}  // namespace kaldo
