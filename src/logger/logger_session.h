// The logging session: everything the logger does between the acquisition
// thread and the screen, with no widget in sight. It owns the settings, the
// day's files, the logging switch and its clock, the measurement counter, the
// connected instrument (or demo mode and its synthetic data), each probe's
// last status and the last sample shown. It handles the acquisition events,
// the one-second tick, logging start and stop, the interval, the thresholds
// and the data folder; what is to be shown leaves through a SessionView.
//
// Single-threaded: all calls come from one thread (the window's).
#pragma once

#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/device.h"
#include "core/events.h"
#include "logger/session_view.h"
#include "model/sample.h"
#include "settings/settings.h"
#include "storage/daily_storage.h"

namespace kaldo {

// The session's sense of time; tests put their own clocks here.
struct SessionClock {
  std::function<double()> monotonic;       // seconds; empty: monotonic_seconds
  std::function<LocalTime()> local_now;    // the wall clock; empty: local_now
};

struct SessionOptions {
  SessionClock clock;
  // Writes the settings file (throws FileError); empty: save_settings.
  std::function<void(const AppSettings&)> save_settings;
};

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

class LoggerSession {
 public:
  // Takes the settings as loaded (language already normalised); opens nothing.
  LoggerSession(AppSettings settings, SessionView& view, SessionOptions options = {});
  ~LoggerSession();
  LoggerSession(const LoggerSession&) = delete;
  LoggerSession& operator=(const LoggerSession&) = delete;

  // Start-up once the view exists: thresholds to the chart, demo mode.
  void begin();
  // Syncs and closes the day's files (at exit); the session stays usable.
  void close();

  // --- acquisition events and the clock -------------------------------------
  // One event from the queue, in arrival order.
  void handle(const Event& event);
  void _handle_connected(const DeviceInfo& info);
  void _handle_sample(const StateSnapshot& snapshot);
  // Every second: the session clock, the countdown, the day's files, demo samples.
  void _clock_tick();

  // --- logging control ------------------------------------------------------
  void _toggle_logging();
  void _start_logging();
  void _stop_logging();
  // The interval in force from the next poll; the settings file's error text
  // when it could not be written (the change holds for this run anyway).
  std::optional<std::string> _change_interval(int seconds);

  // --- thresholds, folder, language -------------------------------------------
  // New thresholds: every current alarm is logged again with the next live
  // sample. The settings file's error text when it could not be written.
  std::optional<std::string> _save_alarms(const std::vector<AlarmSetting>& alarms);
  // Proves that a file can be written in `folder` (creating it); throws FileError.
  static void write_test(const std::filesystem::path& folder);
  struct FolderChange {
    std::optional<std::string> settings_error;  // the settings file could not be written
    std::optional<std::string> open_error;      // the day's files could not be opened there
  };
  // Takes a folder that passed write_test.
  FolderChange change_data_dir(const std::filesystem::path& folder);
  // The settings file's error text when it could not be written.
  std::optional<std::string> change_language(const std::string& language);
  // The audible alarm signal on or off; the settings file's error text when
  // it could not be written (the choice holds for this run anyway).
  std::optional<std::string> change_alarm_sound(bool on);

  // --- the day's file, for copies -------------------------------------------------
  // The storage's current data file, else today's in the settings' folder.
  std::filesystem::path save_as_source() const;
  bool has_current_file() const { return _storage.current_data_path.has_value(); }
  // Where a save dialog for a copy opens: the folder of this run's last copy,
  // else the user's documents, but never a data folder.
  std::filesystem::path copy_start_folder() const;
  enum class CopyTarget {
    new_file,       // nothing there yet
    existing_file,  // another file: replaced only when the user agrees
    day_file,       // the live file, or a day file of a data folder: never replaced
  };
  CopyTarget copy_target(const std::filesystem::path& destination) const;
  // A synced copy with the source's times, replacing what is there; throws
  // FileError, also for a day_file target.
  void copy_day_file(const std::filesystem::path& destination);
  // Another file the user saves (the history's chart picture, its
  // statistics) under the same rules: written whole or not at all, replacing
  // what is there, and its folder is where the next dialog opens. Throws
  // FileError, also for a day_file target.
  void save_file(const std::filesystem::path& destination, std::string_view bytes);

  // --- demo mode ----------------------------------------------------------------
  void _enter_demo(bool initial = false);
  void _append_demo_sample();
  // The instrument is gone: the real day stays shown, nothing is written.
  void _enter_lost();

  // --- the rules, on this session's thresholds ---------------------------------------
  std::array<ProbeStatus, MAX_PROBES> _evaluate_statuses(const ProbeReadings& readings) const;
  void _handle_alarm_transitions(const Sample& sample, bool persist);
  // "hh:mm:ss" of whole seconds; hours are not wrapped, negative counts as 0.
  static std::string _fmt_elapsed(double seconds);

  // --- state, for the view and tests ----------------------------------------------
  const AppSettings& settings() const { return _settings; }
  const DailyStorage& storage() const { return _storage; }
  bool logging_active() const { return _logging_active; }
  // Synthetic data: only until an instrument is found for the first time.
  bool demo_mode() const { return _demo_mode; }
  // An instrument was found and is lost now: nothing is written, and what
  // is shown is its last real reading, until it is found again.
  bool instrument_lost() const { return !_demo_mode && !_device; }
  // The instrument that was lost, while it is.
  const std::optional<DeviceInfo>& lost_device() const { return _lost_device; }
  const std::optional<DeviceInfo>& device() const { return _device; }
  int measurement_count() const { return _measurement_count; }
  const std::array<ProbeStatus, MAX_PROBES>& last_alarm_status() const {
    return _last_alarm_status;
  }
  const std::optional<Sample>& last_sample() const { return _last_sample; }
  // The connected instrument's newest live sample, evaluated on the thresholds
  // in force; nothing before its first sample after a connection. Unlike
  // last_alarm_status() it also follows samples that could not be saved, and
  // a logging start or new thresholds do not reset it: what alarm alerts follow.
  const std::optional<Sample>& live_sample() const { return _live_sample; }
  const std::vector<Sample>& demo_samples() const { return _demo_samples; }
  const Footer& footer() const { return _footer; }
  const CurrentFile& current_file() const { return _current_file; }
  const std::string& path_text() const { return _path_text; }
  // As shown: the session clock's seconds and the countdown, both renewed by the tick.
  double elapsed_shown() const { return _elapsed_shown; }
  const NextSave& next_save() const { return _next_save; }
  std::filesystem::path _current_daily_path() const;

  double monotonic() const { return _clock.monotonic(); }
  LocalTime local_now() const { return _clock.local_now(); }

 private:
  void _ensure_storage(bool load_chart = false);
  void _load_existing_real_chart();
  void _refresh_footer();
  // The day's samples to the chart, the counter and the table.
  void _show_day(std::vector<Sample> samples);
  void _add_entry(std::string key, EntryTag tag = EntryTag::info, TrArgs args = {},
                  std::string detail = {}, int probe = -1,
                  std::optional<LocalTime> time = std::nullopt);
  // A write that failed or succeeded: the footer, the event list and the
  // count of polls not written while saving fails.
  void _save_failed(const std::string& message, LocalTime when);
  void _save_succeeded(LocalTime when);
  // The storage opened the day's files anew because the open ones were no
  // longer at their paths: one entry in the list. True when it had.
  bool _report_reopened();
  void _set_current_file_from_storage();
  std::optional<std::string> _keep_settings();
  AlarmSetting _alarm(std::size_t probe) const;

  bool _is_data_folder(const std::filesystem::path& folder) const;

  SessionView& _view;
  SessionClock _clock;
  std::function<void(const AppSettings&)> _save_settings;

  AppSettings _settings;
  DailyStorage _storage;
  bool _logging_active = true;
  std::optional<double> _session_started_at;
  double _session_elapsed_when_stopped = 0.0;
  std::optional<double> _last_saved_monotonic;
  int _measurement_count = 0;
  std::optional<DeviceInfo> _device;
  std::optional<DeviceInfo> _lost_device;
  // Polls that could not be written since saving began to fail.
  int _unsaved_polls = 0;
  // Model and port of the samples of the instrument that made _origin_of.
  std::shared_ptr<const DeviceInfo> _origin_of;
  std::shared_ptr<const SampleOrigin> _origin;
  bool _demo_mode = true;
  std::array<ProbeStatus, MAX_PROBES> _last_alarm_status{};
  std::optional<Sample> _last_sample;
  std::optional<Sample> _live_sample;
  std::vector<Sample> _demo_samples;
  double _demo_last_tick = 0.0;

  // The folder in the settings at start and every one chosen since: their
  // day files are never replaced by a copy.
  std::vector<std::filesystem::path> _data_folders;
  // Where this run's last copy went; the next save dialog opens there.
  std::optional<std::filesystem::path> _last_copy_folder;

  Footer _footer;
  CurrentFile _current_file;
  std::string _path_text;
  double _elapsed_shown = 0.0;
  NextSave _next_save;
};

}  // namespace kaldo
