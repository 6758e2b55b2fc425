// The running program below the window: it owns the acquisition thread and
// its queue, the settings, the day's files, the probe statuses and their
// transitions, demo mode, the event list and the alarm alerts. It is driven
// by commands (set_interval, start_logging, acknowledge_alarms, shutdown...),
// by pump() (the acquisition events) and by tick() (once a second); what it
// shows leaves through its listeners and its chart sink, never pulled back.
//
// Single-threaded: all calls come from one thread (the window's).
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/acquisition_worker.h"
#include "core/event_queue.h"
#include "core/events.h"
#include "logger/acknowledgement.h"
#include "logger/alert_desk.h"
#include "logger/audit_trail.h"
#include "logger/demo_feed.h"
#include "logger/event_log.h"
#include "logger/file_copies.h"
#include "logger/probe_monitor.h"
#include "logger/recorder.h"
#include "logger/session_listener.h"
#include "settings/settings.h"
#include "settings/settings_damage.h"

namespace kaldo {

class SessionTestAccess;

// The session's sense of time; tests put their own clocks here.
struct SessionClock {
  std::function<double()> monotonic;     // seconds; empty: monotonic_seconds
  std::function<LocalTime()> local_now;  // the wall clock; empty: local_now
};

struct SessionOptions {
  SessionClock clock;
  // Writes the settings file (throws FileError); empty: save_settings.
  std::function<void(const AppSettings&)> save_settings;
  // The acquisition thread's ports and waits; empty: the platform's own.
  PortLister port_lister;
  PortOpener port_opener;
  AcquisitionTimings timings;
  // Polls more often than any interval a user can choose (tests only).
  std::optional<int> poll_interval_seconds;
  // False: no acquisition thread; events come only through the queue (tests).
  bool acquisition = true;
  // What the start's load found wrong with the settings file: said in the
  // event list right after "program started".
  std::optional<SettingsDamage> settings_damage;
  // Where this run leaves its run marker (the settings folder), so that the
  // next start can tell an unclean end; empty: no marker (tests).
  std::filesystem::path run_marker_dir;
  // The settings file, whose time tells at the start whether the last change
  // in the audit trail took effect; empty: not looked at (tests).
  std::filesystem::path settings_file;
  // Who the audit trail names; empty: the operating system's user.
  std::string account;
};

class LoggerSession {
 public:
  // Takes the settings as loaded (language already normalised); opens
  // nothing and starts nothing.
  explicit LoggerSession(AppSettings settings, SessionOptions options = {});
  ~LoggerSession();
  LoggerSession(const LoggerSession&) = delete;
  LoggerSession& operator=(const LoggerSession&) = delete;

  // --- who is told ------------------------------------------------------------
  // Listeners must outlive the session or be removed first.
  void add_listener(SessionListener& listener);
  void remove_listener(SessionListener& listener);
  // The live chart (or none).
  void set_chart(ChartSink* chart);

  // --- running ------------------------------------------------------------------
  // Demo mode, "program started", then the acquisition thread.
  void start();
  // The acquisition events waiting in the queue, in arrival order.
  void pump();
  // Once a second: the logging clock, the countdown, the day's files, demo
  // samples, the alarm signal.
  void tick();
  // The orderly close: the acquisition thread stopped (waited for at most
  // 1.2 s), the readings it left written, the files synced and closed. No
  // alert is raised after it; later calls do nothing.
  void shutdown();
  bool is_shut_down() const { return shut_down_; }

  // --- commands -------------------------------------------------------------------
  void toggle_logging();
  void start_logging();
  void stop_logging();
  // Every change of a user choice below is first written to the audit trail
  // of the data folder; when that fails it is refused: nothing changes and
  // the text says why ("audit_refused").
  //
  // The save interval from the next poll, for the worker, the countdown and
  // the chart's outages alike. The settings file's error text when it could
  // not be written (the change holds for this run anyway).
  std::optional<std::string> set_interval(int seconds);
  // New thresholds: every current alarm is logged again with the next live
  // sample. Thresholds with an alarm_fault are refused
  // (std::invalid_argument) and nothing changes. The settings file's error
  // text when it could not be written (they hold for this run anyway).
  std::optional<std::string> set_thresholds(const std::vector<AlarmSetting>& thresholds);
  struct FolderChange {
    // not writable, or its audit row could not be written there: nothing changed
    std::optional<std::string> write_error;
    std::optional<std::string> settings_error;  // the settings file could not be written
    std::optional<std::string> open_error;      // the day's files could not be opened there
  };
  // Proves that a file can be written in `folder` (creating it), then logs
  // there. Its audit row goes into the new folder (which must take it) and
  // the old one (as far as it can: it may be gone).
  FolderChange change_folder(const std::filesystem::path& folder);
  // The settings file's error text when it could not be written.
  std::optional<std::string> set_language(const std::string& language);
  // The audible alarm signal; the settings file's error text when it could
  // not be written (the choice holds for this run anyway).
  std::optional<std::string> set_alarm_sound(bool on);
  // A choice kept outside the settings (the start at login) about to change:
  // its audit row; the refusal's text when it could not be written, and the
  // choice must then not be changed.
  std::optional<std::string> audit_choice(const std::string& setting, const std::string& old_value,
                                          const std::string& new_value);
  // Someone acknowledges every alarm waiting now (standing or latched):
  // `who` and `comment` are required, trimmed, single-line and short enough
  // (check_acknowledgement), else it is refused and nothing changes. The
  // alarms are acknowledged, one alarm-file row names them with who and why,
  // and the name is kept in the settings for the next time.
  struct AcknowledgeResult {
    std::optional<AckRefusal> refused;
    std::vector<Alarm> acknowledged;  // those that were waiting
    // The alarm file could not take the row (the acknowledgement holds).
    std::optional<std::string> write_error;
  };
  AcknowledgeResult acknowledge_alarms(std::string_view who, std::string_view comment);
  // The site's name and where alarms are sent (the settings are checked by
  // the caller: notify_fault). The settings file's error text when it could
  // not be written (they hold for this run anyway).
  std::optional<std::string> set_notifications(std::string site_name, NotifySettings notify);
  // An entry from one of the session's outputs (e-mail, webhook...): the
  // same entry as the newest one is counted on it, so a run of identical
  // failures is one entry.
  void add_note(std::string key, EntryTag tag, TrArgs args, std::string detail);
  // Where the window was as it closed, for its next start; kept in the
  // settings file only when it changed. The file's error text when it could
  // not be written.
  std::optional<std::string> set_window_geometry(const WindowGeometry& geometry);
  // The central-collection settings and the site's name; the settings
  // file's error text when it could not be written (they hold for this run
  // anyway). Whoever publishes takes them up itself.
  std::optional<std::string> set_mqtt(const MqttSettings& mqtt, const std::string& site_name);
  // An entry of the event list from an output beside the session (the MQTT
  // link): its catalogue key, look and arguments.
  void report(std::string key, EntryTag tag, TrArgs args = {}, std::string detail = {});

  // --- copies and exports -------------------------------------------------------------
  using CopyTarget = FileCopies::Target;
  // The day's file a copy is made of: the open one, else today's.
  std::filesystem::path copy_source() const;
  // Where a save dialog for a copy opens.
  std::filesystem::path copy_start_folder() const;
  CopyTarget copy_target(const std::filesystem::path& destination) const;
  // A synced copy of the day's file, named in the event list; throws FileError,
  // also for a day_file target.
  void copy_day_file(const std::filesystem::path& destination);
  // An export of the history page, written whole or not at all and named in
  // the event list; throws FileError, also for a day_file target.
  void save_export(const std::filesystem::path& destination, std::string_view bytes);
  // A daily report was written to `file`, or the one of `day` could not be
  // (the system's message): an entry in the event list.
  void report_written(const std::filesystem::path& file);
  void report_failed(LocalDate day, const std::string& reason);

  // --- what stands now (for a view that binds late, and dialogs) ----------------------
  const AppSettings& settings() const { return settings_; }
  const SessionState& state() const { return state_; }
  const EventLog& entries() const { return log_; }
  const AlertDesk& alerts() const { return alerts_; }
  // The sample the probe table shows.
  const std::optional<Sample>& shown_sample() const { return shown_; }
  // The day files' name prefix ("KALDO8").
  const std::string& file_prefix() const { return recorder_.prefix(); }
  LocalTime local_now() const { return clock_.local_now(); }

 private:
  friend class SessionTestAccess;

  void handle(const Event& event);
  void on_connected(const DeviceInfo& info);
  void on_sample(const StateSnapshot& snapshot);
  void on_lost();
  void enter_demo();
  void append_demo_sample();

  // The day's files open when logging an instrument; `load_chart`: its day
  // shown from the file.
  void ensure_storage(bool load_chart);
  void load_existing_real_chart();
  // The day's samples to the chart, the counter and the table.
  void show_day(std::vector<Sample> samples);
  void show(const Sample& sample);
  void chart_replace(std::vector<Sample> samples, bool keep_view = false);
  double chart_gap() const;
  void record_transitions(const Sample& sample, bool persist);
  // The recorder opened the day's files anew because the open ones were no
  // longer at their paths: one entry. True when it had.
  bool report_reopened();
  void refresh_footer();
  void set_current_file_from_storage();
  // A write that failed or succeeded: the footer, the event list and the
  // count of readings whose data row is missing (`row_lost`) while saving
  // fails; once it works again, the failure and its end in the alarm file.
  void save_failed(const std::string& message, LocalTime when, bool row_lost);
  void save_succeeded(LocalTime when);
  void record_outage();
  // One alarm-file row of an event (probe -1: of no probe), its description
  // followed by ": " and `detail` when there is one. Throws FileError.
  void record_event(AlarmKind kind, LocalTime when, const std::string& detail = {}, int probe = -1);
  // The same, for what a person must not lose but the program can do
  // without: a failure is only left unwritten.
  void try_record_event(AlarmKind kind, LocalTime when, const std::string& detail = {});
  // The program's start, once per run, ahead of anything else it writes.
  void record_start();
  void add_entry(std::string key, EntryTag tag = EntryTag::info, TrArgs args = {},
                 std::string detail = {}, int probe = -1,
                 std::optional<LocalTime> time = std::nullopt);
  void publish_entry(const LogEntry& entry, bool repeated);
  // The state's parts that follow from the rest of the session.
  void fill_state();
  // The shown state to every listener, then the alerts.
  void publish_state();
  // The session's state as the alerts take it.
  AlertInput alert_input() const;
  void update_alerts();
  std::optional<std::string> keep_settings();
  // The audit rows of the change to `next`, in the data folder (and the
  // folders given); the refusal's text, already said in the event list and
  // to every listener, when they could not be written.
  std::optional<std::string> audit_change(const AppSettings& next,
                                          const std::vector<std::filesystem::path>& required,
                                          const std::vector<std::filesystem::path>& optional = {});
  std::optional<std::string> audit_change(const AppSettings& next);
  std::optional<std::string> audit_refused(const std::string& reason);
  // At the start: a change the last run wrote but did not live to make.
  void answer_unmade_changes();
  // What a failed write tells the user; a held folder says who holds it.
  std::string failure_text(const std::exception& e);
  void report_taken_over();
  // The day's files in use now, which no copy may replace.
  std::vector<std::filesystem::path> live_files() const;

  template <typename F>
  void each_listener(F&& f) {
    for (SessionListener* l : listeners_) f(*l);
  }

  SessionClock clock_;
  std::function<void(const AppSettings&)> save_settings_;
  AppSettings settings_;

  EventQueue queue_;
  std::unique_ptr<AcquisitionWorker> worker_;
  Recorder recorder_;
  ProbeMonitor monitor_;
  DemoFeed demo_;
  FileCopies copies_;
  EventLog log_;
  AlertDesk alerts_;
  AuditTrail audit_;
  std::filesystem::path settings_file_;

  bool acquisition_ = true;
  std::optional<SettingsDamage> settings_damage_;
  std::filesystem::path run_marker_dir_;
  std::vector<SessionListener*> listeners_;
  ChartSink* chart_ = nullptr;

  std::optional<DeviceInfo> device_;
  std::optional<DeviceInfo> lost_device_;
  bool demo_mode_ = true;
  // Model and port of the samples of the instrument that made origin_of_.
  std::shared_ptr<const DeviceInfo> origin_of_;
  std::shared_ptr<const SampleOrigin> origin_;
  // The table's sample, and the connected instrument's newest live one.
  std::optional<Sample> shown_;
  std::optional<Sample> live_;
  SessionState state_;
  bool shut_down_ = false;
  // The last save error was a folder held by another writer.
  bool folder_held_ = false;

  // --- the alarm file's story of this run ---
  LocalTime started_at_{};
  std::optional<std::optional<LocalTime>> unclean_end_;  // with the last row on disk, if any
  bool start_recorded_ = false;
  // Rows that could not be written: since when, why, and whether the
  // alarm file said so already; once writing works again, when.
  struct Outage {
    LocalTime since{};
    std::string message;
    bool recorded = false;
    std::optional<LocalTime> resumed;
    int rows_lost = 0;
  };
  std::optional<Outage> outage_;
};

}  // namespace kaldo
