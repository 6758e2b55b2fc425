// The probe status rules and the alarm transition table: which status a
// reading gets, how it looks in the table, and which status changes are
// reported (event list) and recorded (alarm file). Plain functions.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string_view>

#include "model/alarm_kind.h"
#include "model/alarm_setting.h"
#include "model/probe_readings.h"
#include "model/probe_status.h"

namespace kaldo {

// Presence first, then validity; a reading on a threshold is an alarm, and
// the high threshold wins when both are met.
ProbeStatus evaluate_status(std::optional<double> temperature, bool present, bool valid,
                            const AlarmSetting& alarm);

// What a probe's alarm rules remember between its readings: the alarm that
// stands (to end it only back inside by the hysteresis), and a reading that
// went beyond a threshold and since when (to begin it after the delay).
struct AlarmHold {
  ProbeStatus standing = ProbeStatus::none;  // alarm_high, alarm_low or none
  ProbeStatus pending = ProbeStatus::none;   // beyond a threshold, waiting out the delay
  double pending_since = 0.0;                // monotonic seconds
  bool operator==(const AlarmHold&) const = default;
};

// The status of a reading at monotonic time `now` under `alarm` with its
// delay and hysteresis, and the hold moved on. A probe not in use has no
// status (nothing to alarm on); a missing probe or a read error drops the
// hold. With no delay and no hysteresis it is exactly evaluate_status.
ProbeStatus evaluate_held_status(std::optional<double> temperature, bool present, bool valid,
                                 const AlarmSetting& alarm, double now, AlarmHold& hold);

// All eight probes; a probe the reading does not report is missing, and a
// probe without thresholds uses the defaults (both off).
std::array<ProbeStatus, MAX_PROBES> evaluate_statuses(const ProbeReadings& readings,
                                                      std::span<const AlarmSetting> alarms);

// How a probe table row looks. A foreign status text (from a file) looks
// like an alarm when it begins with "ALARM", else ok.
enum class RowLook { ok, alarm, missing, invalid };
RowLook status_look(ProbeStatus status, std::string_view text);

// A status change worth reporting, and the alarm-file row it makes: the
// event and its threshold, with the event's faces at hand.
struct AlarmTransition {
  AlarmKind event;
  std::string_view entry_key;  // event-list text
  EntryTag tag;
  std::string_view kind;  // alarm-file kind: "ALARM_GORNY", ...
  std::optional<double> threshold;
  std::string_view description;
};

// The change from `before` to `now` of a probe with thresholds `alarm`, or
// nothing when it is not reported: entering a high or low alarm, a probe that
// disappears after having had a status, every start of a read error, the
// return from an alarm to OK and a probe read again after it was missing or
// unreadable.
std::optional<AlarmTransition> alarm_transition(ProbeStatus now, ProbeStatus before,
                                                const AlarmSetting& alarm);

// Where an alarm file's rows of a probe stand.
enum class FileHead {
  none,      // the file goes on: rows for changes only
  restate,   // a new file, or logging again: what still stands is said again
  at_start,  // the program's start: the same, and what ended meanwhile is marked so
};

// The alarm-file row of a probe whose file last said `before` and whose
// reading now is `now`: the change's, or with a head the "still standing"
// row of an alarm or fault that has not changed, and at the start the
// "found at the start" end of one that ended while nothing ran.
std::optional<AlarmTransition> file_transition(ProbeStatus now, ProbeStatus before,
                                               const AlarmSetting& alarm, FileHead head);

}  // namespace kaldo
