#include "logger/status_rules.h"

namespace kaldo {

ProbeStatus evaluate_status(std::optional<double> temperature, bool present, bool valid,
                            const AlarmSetting& alarm) {
  if (!present) return ProbeStatus::missing;
  if (!valid || !temperature) return ProbeStatus::read_error;
  if (alarm.high_enabled && *temperature >= alarm.high) return ProbeStatus::alarm_high;
  if (alarm.low_enabled && *temperature <= alarm.low) return ProbeStatus::alarm_low;
  return ProbeStatus::ok;
}

ProbeStatus evaluate_held_status(std::optional<double> temperature, bool present, bool valid,
                                 const AlarmSetting& alarm, double now, AlarmHold& hold) {
  if (!alarm.in_use) {
    hold = {};
    return ProbeStatus::none;
  }
  const ProbeStatus raw = evaluate_status(temperature, present, valid, alarm);
  if (!is_alarm(raw) && raw != ProbeStatus::ok) {
    hold = {};
    return raw;
  }
  const double t = *temperature;
  // A standing alarm ends only once the reading is back inside by the
  // hysteresis: strictly below high - h, strictly above low + h, as with none.
  if (hold.standing == ProbeStatus::alarm_high && alarm.high_enabled &&
      t >= alarm.high - alarm.hysteresis)
    return ProbeStatus::alarm_high;
  if (hold.standing == ProbeStatus::alarm_low && alarm.low_enabled &&
      t <= alarm.low + alarm.hysteresis)
    return ProbeStatus::alarm_low;
  hold.standing = ProbeStatus::none;
  if (!is_alarm(raw)) {
    hold.pending = ProbeStatus::none;
    return raw;
  }
  if (hold.pending != raw) {
    hold.pending = raw;
    hold.pending_since = now;
  }
  // Beyond for the whole delay, the delay's end included.
  if (now - hold.pending_since >= 60.0 * alarm.delay_minutes) {
    hold.standing = raw;
    hold.pending = ProbeStatus::none;
    return raw;
  }
  return ProbeStatus::ok;
}

std::array<ProbeStatus, MAX_PROBES> evaluate_statuses(const ProbeReadings& readings,
                                                      std::span<const AlarmSetting> alarms) {
  std::array<ProbeStatus, MAX_PROBES> out{};
  for (std::size_t i = 0; i < out.size(); ++i) {
    const AlarmSetting alarm = i < alarms.size() ? alarms[i] : AlarmSetting{};
    out[i] =
        evaluate_status(readings.temperature(i), readings.present(i), readings.valid(i), alarm);
  }
  return out;
}

RowLook status_look(ProbeStatus status, std::string_view text) {
  switch (status) {
    case ProbeStatus::alarm_high:
    case ProbeStatus::alarm_low:
      return RowLook::alarm;
    case ProbeStatus::missing:
      return RowLook::missing;
    case ProbeStatus::read_error:
      return RowLook::invalid;
    case ProbeStatus::other:
      return text.starts_with("ALARM") ? RowLook::alarm : RowLook::ok;
    case ProbeStatus::none:
    case ProbeStatus::ok:
      break;
  }
  return RowLook::ok;
}

namespace {

AlarmTransition reported(AlarmKind event, std::optional<double> threshold) {
  return AlarmTransition{.event = event,
                         .entry_key = alarm_catalogue_key(event),
                         .tag = alarm_entry_tag(event),
                         .kind = alarm_file_code(event),
                         .threshold = threshold,
                         .description = alarm_file_description(event)};
}

std::optional<double> crossed(ProbeStatus status, const AlarmSetting& alarm) {
  if (status == ProbeStatus::alarm_high) return alarm.high;
  if (status == ProbeStatus::alarm_low) return alarm.low;
  return std::nullopt;
}

bool is_fault(ProbeStatus s) { return s == ProbeStatus::missing || s == ProbeStatus::read_error; }

}  // namespace

std::optional<AlarmTransition> file_transition(ProbeStatus now, ProbeStatus before,
                                               const AlarmSetting& alarm, FileHead head) {
  if (head != FileHead::none) {
    if (now == before) {
      const auto still = still_standing_kind(now);
      if (!still) return std::nullopt;
      return reported(*still, crossed(now, alarm));
    }
    if (head == FileHead::at_start && now == ProbeStatus::ok) {
      if (is_alarm(before)) return reported(AlarmKind::alarm_clear_at_start, std::nullopt);
      if (is_fault(before)) return reported(AlarmKind::probe_back_at_start, std::nullopt);
    }
  }
  return alarm_transition(now, before, alarm);
}

std::optional<AlarmTransition> alarm_transition(ProbeStatus now, ProbeStatus before,
                                                const AlarmSetting& alarm) {
  if (now == before) return std::nullopt;
  switch (now) {
    case ProbeStatus::alarm_high:
      return reported(AlarmKind::alarm_high, alarm.high);
    case ProbeStatus::alarm_low:
      return reported(AlarmKind::alarm_low, alarm.low);
    case ProbeStatus::missing:
      // A probe that was never seen is not reported as lost.
      if (before == ProbeStatus::none) return std::nullopt;
      return reported(AlarmKind::missing, std::nullopt);
    case ProbeStatus::read_error:
      return reported(AlarmKind::read_error, std::nullopt);
    case ProbeStatus::ok:
      if (is_alarm(before)) return reported(AlarmKind::alarm_clear, std::nullopt);
      if (is_fault(before)) return reported(AlarmKind::probe_back, std::nullopt);
      return std::nullopt;
    case ProbeStatus::none:
    case ProbeStatus::other:
      break;
  }
  return std::nullopt;
}

}  // namespace kaldo
