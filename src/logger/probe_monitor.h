// The probes against their thresholds: each reading's status, and which
// status changes since the last recorded one are reported. Two records are
// kept: what the event list last said of each probe, and what the alarm file
// last said (they part while logging is stopped, and the file's goes on
// across files and starts of the program, so that a continuous alarm is one
// alarm).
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
  // Always eight. The recorded statuses are forgotten, and an alarm still
  // standing is written to the alarm file again, as beginning on the new
  // values. A probe whose rules (all but its name) stay the same keeps its
  // delay and hysteresis state, so renaming a probe neither ends its alarm
  // nor starts its delay again.
  void set_thresholds(std::vector<AlarmSetting> thresholds);
  // A live reading at monotonic time `now`: the statuses, the delay and
  // hysteresis state moved on.
  std::array<ProbeStatus, MAX_PROBES> observe(const ProbeReadings& readings, double now);
  // The statuses the last observed moment's state gives these readings,
  // changing nothing (a sample shown again under new thresholds).
  std::array<ProbeStatus, MAX_PROBES> evaluate(const ProbeReadings& readings) const;

  // A probe whose status differs from the last one recorded, with what that
  // change reports in the event list, and (when `file`) the alarm-file row it
  // makes; either may be nothing.
  struct Change {
    int probe = 0;
    ProbeStatus status = ProbeStatus::none;
    std::optional<AlarmTransition> transition;  // the event list's
    std::optional<AlarmTransition> row;         // the alarm file's
  };
  std::vector<Change> changes(const Sample& sample, bool file = false) const;
  // Whether the sample makes an entry, or (with `file`) an alarm-file row.
  bool reports_change(const Sample& sample, bool file = false) const;
  // The change is recorded: the next one is counted from it; with `file`,
  // the alarm file's record too.
  void commit(const Change& change, bool file = false);
  // Every probe written for one sample: the head, if one was due, is done.
  void file_pass_done() {
    head_ = FileHead::none;
    rearmed_ = false;
  }

  // Every probe counts as having had no status in the event list: the
  // alarms still standing are reported again with the next sample. The
  // alarm file's record stays.
  void forget();
  // The next rows go to an alarm file that does not yet say what stands.
  void restate();
  // At the program's start: what the last alarm file left standing. The
  // next rows say what still stands and what ended meanwhile.
  void resume(const std::array<ProbeStatus, MAX_PROBES>& filed);

  const std::array<ProbeStatus, MAX_PROBES>& recorded() const { return recorded_; }
  const std::array<ProbeStatus, MAX_PROBES>& filed() const { return filed_; }
  FileHead head() const { return head_; }

 private:
  std::vector<AlarmSetting> thresholds_;
  std::array<ProbeStatus, MAX_PROBES> recorded_{};
  std::array<AlarmHold, MAX_PROBES> holds_{};
  double last_now_ = 0.0;
  std::array<ProbeStatus, MAX_PROBES> filed_{};
  FileHead head_ = FileHead::none;
  bool rearmed_ = false;
};

}  // namespace kaldo
