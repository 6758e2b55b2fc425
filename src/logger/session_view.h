// What a logging session needs from whatever shows it (the main window, or a
// test's recorder). Every call comes on the session's own thread.
#pragma once

#include <vector>

#include "logger/log_entry.h"
#include "model/sample.h"
#include "settings/settings.h"

namespace kaldo {

class SessionView {
 public:
  virtual ~SessionView() = default;

  // A new entry for the top of the event list.
  virtual void add_entry(const LogEntry& entry) = 0;
  // The same as the newest entry happened again at entry.time: counted on
  // that entry (or added, when the newest is another).
  virtual void repeat_entry(const LogEntry& entry) = 0;
  // The chart's whole list, handed over. keep_view: the visible window stays
  // (a window that follows the newest sample moves on to it); otherwise the
  // chart shows all of it.
  virtual void chart_set_samples(std::vector<Sample> samples, bool keep_view = false) = 0;
  // One more sample for the chart (a sample of another date starts a new list).
  virtual void chart_append(const Sample& sample) = 0;
  // The 24 hours up to the newest sample, following it.
  virtual void chart_show_24h() = 0;
  virtual void chart_set_alarms(const std::vector<AlarmSetting>& alarms) = 0;
  // The probe table shows this sample.
  virtual void show_sample(const Sample& sample) = 0;
  // The session's shown state changed (connection, folder, file, counter,
  // footer, clocks): render it again.
  virtual void state_changed() = 0;
};

}  // namespace kaldo
