// What leaves a logging session: its shown state, pushed whole after every
// change, and typed events pushed as they happen, to every listener (the
// window's panels, the desktop alerts, and whatever else follows the session).
// Every call comes on the session's own thread, after the change is made.
#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "common/local_time.h"
#include "core/device.h"
#include "logger/acknowledgement.h"
#include "logger/alarm_alerts.h"
#include "logger/log_entry.h"
#include "logger/status_rules.h"
#include "model/sample.h"
#include "settings/settings.h"

namespace kaldo {

// The footer's state text.
struct Footer {
  enum class Kind { none, demo, auto_save, save_stopped, save_ok, save_error, lost };
  Kind kind = Kind::none;
  std::string error;  // the system's message, with save_error
  bool operator==(const Footer&) const = default;
};

// The current-file label.
struct CurrentFile {
  enum class Kind { none, demo, named };  // "", the demo text + " —", a name or "—"
  Kind kind = Kind::none;
  std::optional<std::string> name;  // with named: the file name, or nothing for "—"
  bool operator==(const CurrentFile&) const = default;
};

// The next-save countdown.
struct NextSave {
  enum class Kind { dash, demo, seconds };
  Kind kind = Kind::dash;
  long long seconds = 0;
  bool operator==(const NextSave&) const = default;
};

// Synthetic data until an instrument is found for the first time; then the
// instrument, connected or lost (nothing is written while it is lost).
enum class Connection { demo, connected, lost };

// Everything the window's bars and labels show, as it stands now.
struct SessionState {
  Connection connection = Connection::demo;
  // The connected instrument, or the lost one while it is lost.
  std::optional<DeviceInfo> device;
  // While lost: the time of its last real reading, if there was one.
  std::optional<LocalTime> lost_since;
  bool logging = true;
  Footer footer;
  CurrentFile current_file;
  std::string path_text;  // the data folder as shown
  int measurements = 0;   // rows of the day shown
  double elapsed = 0.0;   // the logging clock, seconds, renewed by the tick
  NextSave next_save;
  // Probes whose latest logged status is an alarm (0 to 7).
  std::vector<int> probes_in_alarm;
  // The settings in force that the window shows.
  std::string language;
  int interval_seconds = 5;
  bool alarm_sound = true;
  std::vector<AlarmSetting> thresholds;

  bool operator==(const SessionState&) const = default;
};

// "hh:mm:ss" of whole seconds; hours are not wrapped, negative counts as 0.
std::string format_elapsed(double seconds);

// A probe's status change worth reporting (event list, alarm file).
struct AlarmChange {
  LocalTime time{};
  int probe = 0;  // 0 to 7
  ProbeStatus status = ProbeStatus::none;
  AlarmTransition transition;
  std::optional<double> reading;  // the temperature of the sample, if any
  bool recorded = false;          // written to the alarm file (logging was on)
};

// Alarms that reach a person: what began with the latest change, whether the
// signal is due now, and what stands.
struct AlertUpdate {
  std::vector<Alarm> began;     // new alarms: one notification each
  bool signal = false;          // due now: flash the taskbar entry
  bool sound = false;           // and sound the signal (the switch is on)
  std::vector<Alarm> standing;  // the instrument first, then by probe
  AlertLevel level = AlertLevel::none;
  bool unacknowledged = false;
};

class SessionListener {
 public:
  virtual ~SessionListener() = default;

  // The shown state after a change (connection, logging, folder, file,
  // counter, footer, clocks, thresholds, language).
  virtual void state_changed(const SessionState&) {}
  // A new newest entry of the event list.
  virtual void entry_added(const LogEntry&) {}
  // The newest entry happened again: here with its new count and time.
  virtual void entry_repeated(const LogEntry&) {}
  // The probe table shows this sample (statuses as in force; while the
  // instrument is lost, its last real reading).
  virtual void reading_shown(const Sample&) {}
  // A live reading of the connected instrument, evaluated on the thresholds
  // in force, whether or not it could be written.
  virtual void reading_taken(const Sample&) {}
  // A data row written to the day file `file`.
  virtual void row_written(const Sample&, const std::filesystem::path& /*file*/) {}
  // A probe's alarm began or cleared.
  virtual void alarm_changed(const AlarmChange&) {}
  // The alerts after a change or a tick.
  virtual void alerts_changed(const AlertUpdate&) {}
  // Someone acknowledged these alarms (those that were waiting).
  virtual void alarms_acknowledged(const std::vector<Alarm>&) {}
  // The same with who did, when and why; by default the call above, so a
  // listener that needs no more than the alarms keeps that one.
  virtual void alarms_acknowledged_by(const Acknowledgement& ack) {
    alarms_acknowledged(ack.alarms);
  }
};

// The live chart's list. One sink: the list is handed over, never copied.
class ChartSink {
 public:
  virtual ~ChartSink() = default;
  // The chart's whole list. keep_view: the visible window stays (a window that
  // follows the newest sample moves on to it); otherwise all of it shows.
  virtual void chart_set_samples(std::vector<Sample> samples, bool keep_view) = 0;
  // One more sample (a sample of another date starts a new list).
  virtual void chart_append(const Sample& sample) = 0;
  // The 24 hours up to the newest sample, following it.
  virtual void chart_show_24h() = 0;
  virtual void chart_set_alarms(const std::vector<AlarmSetting>& alarms) = 0;
  // Readings further apart than this are an outage: the line breaks.
  // Infinity: never.
  virtual void chart_set_gap(double seconds) = 0;
};

}  // namespace kaldo
