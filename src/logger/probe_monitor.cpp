/*
 * Judges each probe's readings against its thresholds and works out which status changes are still
 * to be reported. A sample is compared with two baselines, the status last recorded and the one
 * last filed, and a change comes up again until it is committed. Judging live readings advances
 * the per-probe holds that later judgements build on.
 */
#include "logger/probe_monitor.h"

#include <utility>

namespace kaldo {

namespace {

// A probe first seen missing was never there: it stays without a status,
// so that neither its absence nor its arrival is reported.
ProbeStatus kept(ProbeStatus now, ProbeStatus before) {
  return now == ProbeStatus::missing && before == ProbeStatus::none ? ProbeStatus::none : now;
}

}  // namespace

ProbeMonitor::ProbeMonitor(std::vector<AlarmSetting> thresholds) {
  set_thresholds(std::move(thresholds));
  // set_thresholds has just set this, but at construction no alarm stands from earlier thresholds.
  rearmed_ = false;
}

void ProbeMonitor::set_thresholds(std::vector<AlarmSetting> thresholds) {
  // A short list is padded with default settings and a long one cut, so every probe index is
  // valid.
  thresholds.resize(MAX_PROBES);
  for (std::size_t i = 0; i < holds_.size(); ++i) {
    if (i >= thresholds_.size() || !thresholds_[i].same_rules(thresholds[i])) holds_[i] = {};
  }
  thresholds_ = std::move(thresholds);
  // Clears only recorded_; filed_ must survive, since changes() finds a standing alarm by its
  // filed status.
  forget();
  rearmed_ = true;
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
  // Works on a copy, so judging other readings leaves the live holds as observe() left them.
  std::array<AlarmHold, MAX_PROBES> holds = holds_;
  std::array<ProbeStatus, MAX_PROBES> out{};
  for (std::size_t i = 0; i < out.size(); ++i)
    out[i] = evaluate_held_status(readings.temperature(i), readings.present(i), readings.valid(i),
                                  thresholds_[i], last_now_, holds[i]);
  return out;
}

std::vector<ProbeMonitor::Change> ProbeMonitor::changes(const Sample& sample, bool file) const {
  std::vector<Change> result;
  for (std::size_t i = 0; i < static_cast<std::size_t>(MAX_PROBES); ++i) {
    const ProbeStatus now = sample.status[i];
    Change change{static_cast<int>(i), now, std::nullopt, std::nullopt};
    bool differs = false;
    if (kept(now, recorded_[i]) != recorded_[i]) {
      differs = true;
      change.transition = alarm_transition(now, recorded_[i], thresholds_[i]);
    }
    if (file) {
      // An alarm standing on new thresholds is written again as beginning on them.
      change.row = rearmed_ && is_alarm(now) && now == filed_[i]
                       ? alarm_transition(now, ProbeStatus::none, thresholds_[i])
                       : file_transition(now, filed_[i], thresholds_[i], head_);
      // A status can differ without earning a row; it is still returned so that commit() can move
      // the baseline.
      differs = differs || change.row || kept(now, filed_[i]) != filed_[i];
    }
    if (differs) result.push_back(change);
  }
  return result;
}

bool ProbeMonitor::reports_change(const Sample& sample, bool file) const {
  for (const Change& change : changes(sample, file)) {
    if (change.transition || change.row) return true;
  }
  return false;
}

// Leaves head_ and rearmed_ alone; resume() is what ends the rearming.
void ProbeMonitor::commit(const Change& change, bool file) {
  const auto p = static_cast<std::size_t>(change.probe);
  recorded_[p] = kept(change.status, recorded_[p]);
  if (file) filed_[p] = kept(change.status, filed_[p]);
}

void ProbeMonitor::forget() { recorded_.fill(ProbeStatus::none); }

void ProbeMonitor::restate() {
  // An at_start set by resume() is not overwritten.
  if (head_ == FileHead::none) head_ = FileHead::restate;
}

void ProbeMonitor::resume(const std::array<ProbeStatus, MAX_PROBES>& filed) {
  filed_ = filed;
  head_ = FileHead::at_start;
  rearmed_ = false;
}

}  // namespace kaldo
