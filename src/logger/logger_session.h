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
#include "logger/alert_desk.h"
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
    std::optional<std::string> write_error;     // not writable: nothing changed
    std::optional<std::string> settings_error;  // the settings file could not be written
    std::optional<std::string> open_error;      // the day's files could not be opened there
  };
  // Proves that a file can be written in `folder` (creating it), then logs there.
  FolderChange change_folder(const std::filesystem::path& folder);
  // The settings file's error text when it could not be written.
  std::optional<std::string> set_language(const std::string& language);
  // The audible alarm signal; the settings file's error text when it could
  // not be written (the choice holds for this run anyway).
  std::optional<std::string> set_alarm_sound(bool on);
  // Acknowledges every alarm standing now; returns those that were waiting.
  std::vector<Alarm> acknowledge_alarms();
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
  // count of polls not written while saving fails.
  void save_failed(const std::string& message, LocalTime when);
  void save_succeeded(LocalTime when);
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
};

}  // namespace kaldo
