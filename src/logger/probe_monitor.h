// The probes against their thresholds: each reading's status, and which
// status changes since the last recorded one are reported.
#pragma once

#include <array>
#include <optional>
#include <vector>

#include "logger/status_rules.h"
#include "model/sample.h"
#include "settings/settings.h"

namespace kaldo {

class ProbeMonitor {
 public:
  explicit ProbeMonitor(std::vector<AlarmSetting> thresholds);

  const std::vector<AlarmSetting>& thresholds() const { return thresholds_; }
  // Always eight; the recorded statuses are forgotten. A probe whose rules
  // (all but its name) stay the same keeps its delay and hysteresis state,
  // so renaming a probe neither ends its alarm nor starts its delay again.
  void set_thresholds(std::vector<AlarmSetting> thresholds);
  // A live reading at monotonic time `now`: the statuses, the delay and
  // hysteresis state moved on.
  std::array<ProbeStatus, MAX_PROBES> observe(const ProbeReadings& readings, double now);
  // The statuses the last observed moment's state gives these readings,
  // changing nothing (a sample shown again under new thresholds).
  std::array<ProbeStatus, MAX_PROBES> evaluate(const ProbeReadings& readings) const;

  // A probe whose status differs from the last one recorded, and what that
  // change reports (nothing for a change that is not reported).
  struct Change {
    int probe = 0;
    ProbeStatus status = ProbeStatus::none;
    std::optional<AlarmTransition> transition;
  };
  std::vector<Change> changes(const Sample& sample) const;
  // Whether the sample makes a change that is reported.
  bool reports_change(const Sample& sample) const;
  // The change is recorded: the next one is counted from it.
  void commit(const Change& change);
  // Every probe counts as having had no status: the alarms still standing
  // are reported again with the next sample.
  void forget();
  const std::array<ProbeStatus, MAX_PROBES>& recorded() const { return recorded_; }

 private:
  std::vector<AlarmSetting> thresholds_;
  std::array<ProbeStatus, MAX_PROBES> recorded_{};
  std::array<AlarmHold, MAX_PROBES> holds_{};
  double last_now_ = 0.0;
};

}  // namespace kaldo
