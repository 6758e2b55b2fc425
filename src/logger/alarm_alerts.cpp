#include "logger/alarm_alerts.h"

#include <algorithm>

namespace kaldo {

namespace {

bool alerts(ProbeStatus status) {
  return is_alarm(status) || status == ProbeStatus::missing || status == ProbeStatus::read_error;
}

// A probe that answered at all: a missing one after this is an alarm.
bool seen(ProbeStatus status) {
  return status == ProbeStatus::ok || status == ProbeStatus::read_error || is_alarm(status);
}

bool same_alarm(const Alarm& a, const Alarm& b) {
  return a.probe == b.probe && a.status == b.status && a.not_saving == b.not_saving;
}

// The instrument, the record, then the probes.
int order(const Alarm& a) {
  return a.probe == INSTRUMENT_ALERT ? -2 : a.probe == RECORDING_ALERT ? -1 : a.probe;
}

bool latches(const Alarm& a) {
  return !a.acknowledged && !(a.probe == RECORDING_ALERT && a.not_saving == NotSaving::stopped);
}

bool sounds(const Alarm& a) { return !a.acknowledged && !a.cleared; }

}  // namespace

AlertLevel alert_level(const Alarm& alarm) {
  if (alarm.cleared) return AlertLevel::amber;
  // A stop is someone's choice, still worth a reminder; rows that cannot be
  // written are lost readings.
  if (alarm.probe == RECORDING_ALERT)
    return alarm.not_saving == NotSaving::stopped ? AlertLevel::amber : AlertLevel::red;
  if (alarm.probe == INSTRUMENT_ALERT || is_alarm(alarm.status)) return AlertLevel::red;
  return AlertLevel::amber;
}

AlertStep AlarmAlerts::update(const AlertInput& input, double now) {
  std::vector<Alarm> standing;
  if (!input.demo) {
    if (input.instrument_lost) {
      Alarm lost;
      lost.probe = INSTRUMENT_ALERT;
      standing.push_back(lost);
    }
    if (input.not_saving != NotSaving::none) {
      Alarm record;
      record.probe = RECORDING_ALERT;
      record.not_saving = input.not_saving;
      standing.push_back(record);
    }
    for (std::size_t i = 0; i < input.probes.size(); ++i) {
      const ProbeAlertState& probe = input.probes[i];
      if (seen(probe.status)) _seen[i] = true;
      if (!alerts(probe.status) || (probe.status == ProbeStatus::missing && !_seen[i])) continue;
      standing.push_back(
          {static_cast<int>(i), probe.status, NotSaving::none, probe.reading, probe.threshold});
    }
  }

  AlertStep step;
  for (Alarm& alarm : standing) {
    const auto before = std::find_if(_alarms.begin(), _alarms.end(),
                                     [&](const Alarm& a) { return same_alarm(a, alarm); });
    if (before != _alarms.end() && !before->cleared) {
      alarm.since = before->since;
      alarm.acknowledged = before->acknowledged;
    } else {
      alarm.since = now;
      step.began.push_back(alarm);
    }
  }
  // Demo mode drops everything: its data are no one's concern.
  if (!input.demo) {
    for (Alarm old : _alarms) {
      const bool stands = std::any_of(standing.begin(), standing.end(),
                                      [&](const Alarm& a) { return same_alarm(a, old); });
      if (stands || !latches(old)) continue;
      old.cleared = true;
      standing.push_back(old);
    }
  }
  std::stable_sort(standing.begin(), standing.end(),
                   [](const Alarm& a, const Alarm& b) { return order(a) < order(b); });
  _alarms = std::move(standing);

  if (std::none_of(_alarms.begin(), _alarms.end(), sounds)) {
    _next_sound.reset();
  } else if (!step.began.empty() || !_next_sound || now >= *_next_sound) {
    // A new alarm sounds at once and starts the repeat over.
    step.sound = true;
    _next_sound = now + REPEAT_SECONDS;
  }
  return step;
}

std::vector<Alarm> AlarmAlerts::acknowledge() {
  std::vector<Alarm> waiting;
  for (Alarm& alarm : _alarms) {
    if (alarm.acknowledged) continue;
    alarm.acknowledged = true;
    waiting.push_back(alarm);
  }
  std::erase_if(_alarms, [](const Alarm& a) { return a.cleared; });
  _next_sound.reset();
  return waiting;
}

bool AlarmAlerts::unacknowledged() const {
  return std::any_of(_alarms.begin(), _alarms.end(),
                     [](const Alarm& a) { return !a.acknowledged; });
}

AlertLevel AlarmAlerts::level() const {
  AlertLevel worst = AlertLevel::none;
  for (const Alarm& alarm : _alarms) worst = std::max(worst, alert_level(alarm));
  return worst;
}

}  // namespace kaldo
