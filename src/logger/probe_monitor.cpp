#include "logger/probe_monitor.h"

#include <utility>

namespace kaldo {

ProbeMonitor::ProbeMonitor(std::vector<AlarmSetting> thresholds) {
  set_thresholds(std::move(thresholds));
}

void ProbeMonitor::set_thresholds(std::vector<AlarmSetting> thresholds) {
  thresholds.resize(MAX_PROBES);
  for (std::size_t i = 0; i < holds_.size(); ++i) {
    if (i >= thresholds_.size() || !thresholds_[i].same_rules(thresholds[i])) holds_[i] = {};
  }
  thresholds_ = std::move(thresholds);
  forget();
}

std::array<ProbeStatus, MAX_PROBES> ProbeMonitor::observe(const ProbeReadings& readings,
                                                          double now) {
  last_now_ = now;
  std::array<ProbeStatus, MAX_PROBES> out{};
  for (std::size_t i = 0; i < out.size(); ++i)
    out[i] = evaluate_held_status(readings.temperature(i), readings.present(i), readings.valid(i),
                                  thresholds_[i], now, holds_[i]);
  return out;
}

std::array<ProbeStatus, MAX_PROBES> ProbeMonitor::evaluate(const ProbeReadings& readings) const {
  std::array<AlarmHold, MAX_PROBES> holds = holds_;
  std::array<ProbeStatus, MAX_PROBES> out{};
  for (std::size_t i = 0; i < out.size(); ++i)
    out[i] = evaluate_held_status(readings.temperature(i), readings.present(i), readings.valid(i),
                                  thresholds_[i], last_now_, holds[i]);
  return out;
}

std::vector<ProbeMonitor::Change> ProbeMonitor::changes(const Sample& sample) const {
  std::vector<Change> result;
  for (std::size_t i = 0; i < static_cast<std::size_t>(MAX_PROBES); ++i) {
    const ProbeStatus now = sample.status[i];
    if (now == recorded_[i]) continue;
    result.push_back(
        {static_cast<int>(i), now, alarm_transition(now, recorded_[i], thresholds_[i])});
  }
  return result;
}

bool ProbeMonitor::reports_change(const Sample& sample) const {
  for (const Change& change : changes(sample)) {
    if (change.transition) return true;
  }
  return false;
}

void ProbeMonitor::commit(const Change& change) {
  recorded_[static_cast<std::size_t>(change.probe)] = change.status;
}

void ProbeMonitor::forget() { recorded_.fill(ProbeStatus::none); }

}  // namespace kaldo
