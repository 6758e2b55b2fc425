#include "logger/logger_session.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <system_error>
#include <utility>

#include "common/atomic_file.h"
#include "common/file_error.h"
#include "common/same_path.h"
#include "history/export_file.h"
#include "logger/demo.h"
#include "logger/status_rules.h"
#include "storage/day_reader.h"
#include "storage/file_ops.h"

namespace kaldo {

namespace {

void copy_with_times(const std::filesystem::path& from, const std::filesystem::path& to) {
  std::error_code ec;
  std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, ec);
  if (ec) throw FileError(ec, to);
  file_ops::copy_times_and_mode(from, to);
}

}  // namespace

LoggerSession::LoggerSession(AppSettings settings, SessionView& view, SessionOptions options)
    : _view(view),
      _clock(std::move(options.clock)),
      _save_settings(std::move(options.save_settings)),
      _settings(std::move(settings)),
      _storage(path_from_utf8(_settings.data_dir), "KALDO8") {
  if (!_clock.monotonic) _clock.monotonic = monotonic_seconds;
  if (!_clock.local_now) _clock.local_now = [] { return kaldo::local_now(); };
  if (!_save_settings) _save_settings = [](const AppSettings& s) { save_settings(s); };
  _settings.alarms.resize(MAX_PROBES);
  _session_started_at = _clock.monotonic();
  _path_text = _settings.data_dir;
  _data_folders.push_back(_storage.data_dir);
}

LoggerSession::~LoggerSession() { close(); }

void LoggerSession::begin() {
  _view.chart_set_alarms(_settings.alarms);
  _enter_demo(true);
}

void LoggerSession::close() { _storage.close(); }

AlarmSetting LoggerSession::_alarm(std::size_t probe) const {
  return probe < _settings.alarms.size() ? _settings.alarms[probe] : AlarmSetting{};
}

void LoggerSession::_add_entry(std::string key, EntryTag tag, TrArgs args, std::string detail,
                               int probe, std::optional<LocalTime> time) {
  LogEntry entry;
  entry.time = time ? *time : _clock.local_now();
  entry.probe = probe;
  entry.tag = tag;
  entry.key = std::move(key);
  entry.args = std::move(args);
  entry.detail = std::move(detail);
  _view.add_entry(entry);
}

std::optional<std::string> LoggerSession::_keep_settings() {
  try {
    _save_settings(_settings);
  } catch (const std::exception& e) {
    return e.what();
  }
  return std::nullopt;
}

std::string LoggerSession::_fmt_elapsed(double seconds) {
  constexpr double LIMIT = 1e15;
  const long long s =
      seconds > 0 ? static_cast<long long>(std::trunc(std::min(seconds, LIMIT))) : 0;
  char text[40];
  std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld", s / 3600, (s % 3600) / 60, s % 60);
  return text;
}

// --- acquisition events --------------------------------------------------------

void LoggerSession::handle(const Event& event) {
  std::visit(Overloaded{
                 [&](const Searching&) { _view.state_changed(); },
                 [&](const NotFound&) { _view.state_changed(); },
                 [&](const Connected& e) {
                   if (e.device) _handle_connected(*e.device);
                 },
                 [&](const Disconnected&) {
                   // Synthetic readings only before the first instrument:
                   // after that they would pass for the lost one's, and the
                   // list must not announce a demo that does not come.
                   _add_entry(_device ? "disconnected_searching" : "disconnected",
                              EntryTag::warn);
                   if (_device) _enter_lost();
                 },
                 [&](const PollWarning& e) {
                   // Once per run of failed polls.
                   if (e.failures == 1) _add_entry("poll_retry", EntryTag::warn);
                 },
                 [&](const Sampled& e) {
                   // Only an instrument that is connected now is logged.
                   if (_device) _handle_sample(e.snapshot);
                 },
                 [](const DebugError&) {},
             },
             event);
}

void LoggerSession::_handle_connected(const DeviceInfo& info) {
  _device = info;
  _lost_device.reset();
  _demo_mode = false;
  _storage.close();
  _storage.data_dir = path_from_utf8(_settings.data_dir);
  _last_alarm_status.fill(ProbeStatus::none);
  _live_sample.reset();
  _view.state_changed();
  _add_entry("connected_event", EntryTag::info, {{"model", info.model}, {"port", info.port}});
  try {
    if (_logging_active)
      _ensure_storage(true);
    else
      _load_existing_real_chart();
  } catch (const std::exception& e) {
    _footer = {Footer::Kind::save_error, e.what()};
    // The demo history must not pass for the instrument's readings; the
    // clock tick reloads the day's file once it can open it.
    _view.chart_set_samples({});
    _measurement_count = 0;
    _current_file = {CurrentFile::Kind::named, std::nullopt};
    _view.state_changed();
    return;
  }
  _refresh_footer();
  _view.state_changed();
}

void LoggerSession::_handle_sample(const StateSnapshot& snapshot) {
  Sample sample;
  sample.timestamp = snapshot.timestamp;
  if (snapshot.device != _origin_of || !_origin) {
    _origin_of = snapshot.device;
    _origin = snapshot.device ? make_origin(snapshot.device->model, snapshot.device->port)
                              : make_origin("", "");
  }
  sample.origin = _origin;
  // Every producer gives all eight probes; one that reported fewer has the
  // rest absent.
  for (std::size_t i = 0; i < static_cast<std::size_t>(MAX_PROBES); ++i)
    sample.readings.set(i, snapshot.readings.temperature(i), snapshot.readings.present(i),
                        snapshot.readings.valid(i));
  sample.status = _evaluate_statuses(snapshot.readings);

  bool saved = true;
  if (_logging_active) {
    try {
      _ensure_storage(false);
      const bool rolled = _storage.write_sample(sample);
      _save_succeeded(sample.timestamp);
      if (rolled) {
        // A reading from before midnight handled after the roll-over: its
        // day's file was opened again for it. Or the file went missing in
        // the instant since _ensure_storage looked.
        if (!_report_reopened())
          _add_entry("new_daily", EntryTag::info, {}, {}, -1, sample.timestamp);
        _view.chart_set_samples({});
        _measurement_count = 0;
      }
      ++_measurement_count;
      _last_saved_monotonic = _clock.monotonic();
      _set_current_file_from_storage();
      // After the data row, so alarm rows always follow the row they belong to.
      _handle_alarm_transitions(sample, true);
      _report_reopened();
    } catch (const std::exception& e) {
      _save_failed(e.what(), sample.timestamp);
      saved = false;
    }
  } else {
    _handle_alarm_transitions(sample, false);
  }
  _last_sample = sample;
  _live_sample = sample;
  _view.chart_append(sample);
  _view.show_sample(sample);
  if (saved) _refresh_footer();
  _view.state_changed();
}

std::filesystem::path LoggerSession::_current_daily_path() const {
  return path_from_utf8(_settings.data_dir) /
         DailyStorage::day_file_name("KALDO8", local_date(_clock.local_now()));
}

void LoggerSession::_set_current_file_from_storage() {
  _current_file = {CurrentFile::Kind::named,
                   _storage.current_data_path
                       ? std::optional<std::string>(
                             path_to_utf8(_storage.current_data_path->filename()))
                       : std::nullopt};
}

void LoggerSession::_show_day(std::vector<Sample> samples) {
  _measurement_count = static_cast<int>(samples.size());
  std::optional<Sample> last;
  if (!samples.empty()) last = samples.back();
  _view.chart_set_samples(std::move(samples));
  if (last) {
    // Shown with the statuses the file holds; they are not evaluated again.
    _last_sample = std::move(last);
    _view.show_sample(*_last_sample);
  }
}

void LoggerSession::_ensure_storage(bool load_chart) {
  if (_demo_mode || !_device || !_logging_active) return;
  const bool rolled = _storage.ensure_date(_clock.local_now());
  _set_current_file_from_storage();
  _path_text = path_to_utf8(_storage.data_dir);
  // A file opened anew at its place is shown as it now stands, like a new day.
  _report_reopened();
  if (load_chart || rolled) {
    _show_day(_storage.current_data_path ? load_day_samples(*_storage.current_data_path)
                                         : std::vector<Sample>{});
  }
}

void LoggerSession::_load_existing_real_chart() {
  const std::filesystem::path path = _current_daily_path();
  std::error_code ec;
  const bool exists = std::filesystem::exists(path, ec);
  _current_file = {CurrentFile::Kind::named,
                   exists ? std::optional<std::string>(path_to_utf8(path.filename()))
                          : std::nullopt};
  _show_day(exists ? load_day_samples(path) : std::vector<Sample>{});
}

void LoggerSession::_refresh_footer() {
  if (_demo_mode) {
    _footer = {Footer::Kind::demo, {}};
    _current_file = {CurrentFile::Kind::demo, std::nullopt};
  } else {
    _footer = {_logging_active ? Footer::Kind::auto_save : Footer::Kind::save_stopped, {}};
  }
}

void LoggerSession::_clock_tick() {
  const double now = _clock.monotonic();
  if (_logging_active && _session_started_at)
    _elapsed_shown = now - *_session_started_at;
  else if (!_logging_active)
    _elapsed_shown = _session_elapsed_when_stopped;

  if (_demo_mode) {
    _next_save = {NextSave::Kind::demo, 0};
    if (now - _demo_last_tick >= DEMO_STEP_SECONDS) {
      _demo_last_tick = now;
      _append_demo_sample();
    }
  } else if (_logging_active && _device) {
    try {
      const auto old_date = _storage.current_date;
      _ensure_storage(false);
      if (old_date && _storage.current_date != old_date) _add_entry("midnight_file");
    } catch (const std::exception& e) {
      _footer = {Footer::Kind::save_error, e.what()};
    }
    long long remain = 0;
    if (_last_saved_monotonic) {
      // Half-way values go to the even neighbour.
      const double r = std::nearbyint(_settings.interval_seconds - (now - *_last_saved_monotonic));
      remain = r > 0 ? static_cast<long long>(r) : 0;
    }
    _next_save = {NextSave::Kind::seconds, remain};
  } else {
    _next_save = {NextSave::Kind::dash, 0};
  }
  _view.state_changed();
}

// --- logging control ---------------------------------------------------------------

void LoggerSession::_toggle_logging() {
  if (_logging_active)
    _stop_logging();
  else
    _start_logging();
}

void LoggerSession::_start_logging() {
  if (_logging_active) return;
  _logging_active = true;
  _session_started_at = _clock.monotonic();
  _session_elapsed_when_stopped = 0.0;
  _last_saved_monotonic.reset();
  // An alarm that began while stopped reaches the alarm file with the first
  // logged sample, as if it began there.
  _last_alarm_status.fill(ProbeStatus::none);
  _add_entry("logging_started");
  if (!_demo_mode && _device) {
    try {
      _storage.ensure_date(_clock.local_now());
      _set_current_file_from_storage();
    } catch (const std::exception& e) {
      _footer = {Footer::Kind::save_error, e.what()};
      _view.state_changed();
      return;
    }
  }
  _refresh_footer();
  _view.state_changed();
}

void LoggerSession::_stop_logging() {
  if (!_logging_active) return;
  if (_session_started_at)
    _session_elapsed_when_stopped = _clock.monotonic() - *_session_started_at;
  _session_started_at.reset();
  _logging_active = false;
  _storage.close();
  _last_saved_monotonic.reset();
  _add_entry("logging_stopped_event", EntryTag::warn);
  _footer = {_demo_mode ? Footer::Kind::demo : Footer::Kind::save_ok, {}};
  _view.state_changed();
}

std::optional<std::string> LoggerSession::_change_interval(int seconds) {
  _settings.interval_seconds = seconds;
  auto failure = _keep_settings();
  _last_saved_monotonic.reset();
  return failure;
}

// --- thresholds, folder, language ---------------------------------------------------------

std::optional<std::string> LoggerSession::_save_alarms(const std::vector<AlarmSetting>& alarms) {
  _settings.alarms = alarms;
  _settings.alarms.resize(MAX_PROBES);
  auto failure = _keep_settings();
  // The new thresholds are in force for this run either way.
  _view.chart_set_alarms(_settings.alarms);
  _last_alarm_status.fill(ProbeStatus::none);
  if (_last_sample) {
    Sample sample = *_last_sample;
    sample.status = _evaluate_statuses(sample.readings);
    _last_sample = sample;
    _view.show_sample(sample);
  }
  if (_live_sample) _live_sample->status = _evaluate_statuses(_live_sample->readings);
  if (!failure) _add_entry("thresholds_saved");
  return failure;
}

void LoggerSession::write_test(const std::filesystem::path& folder) { kaldo::write_test(folder); }

LoggerSession::FolderChange LoggerSession::change_data_dir(const std::filesystem::path& folder) {
  FolderChange result;
  const std::string folder_text = path_to_utf8(folder);
  _settings.data_dir = folder_text;
  result.settings_error = _keep_settings();
  _storage.close();
  _storage.data_dir = folder;
  _data_folders.push_back(folder);
  _path_text = folder_text;
  if (!_demo_mode && _device && _logging_active) {
    try {
      _ensure_storage(true);
    } catch (const std::exception& e) {
      result.open_error = e.what();
    }
  }
  // Added whether or not the day's files could be opened there.
  _add_entry("folder_changed", EntryTag::info, {{"path", folder_text}});
  _view.state_changed();
  return result;
}

std::optional<std::string> LoggerSession::change_language(const std::string& language) {
  _settings.language = language;
  return _keep_settings();
}

std::optional<std::string> LoggerSession::change_alarm_sound(bool on) {
  _settings.alarm_sound = on;
  return _keep_settings();
}

// --- copies of the day's file ---------------------------------------------------------

std::filesystem::path LoggerSession::save_as_source() const {
  return _storage.current_data_path ? *_storage.current_data_path : _current_daily_path();
}

bool LoggerSession::_is_data_folder(const std::filesystem::path& folder) const {
  return std::any_of(_data_folders.begin(), _data_folders.end(),
                     [&](const std::filesystem::path& d) { return same_path(d, folder); });
}

std::filesystem::path LoggerSession::copy_start_folder() const {
  std::error_code ec;
  if (_last_copy_folder && std::filesystem::is_directory(*_last_copy_folder, ec) &&
      !_is_data_folder(*_last_copy_folder))
    return *_last_copy_folder;
  // A user who keeps the data in the documents folder gets the one above it.
  std::filesystem::path folder = comparable_path(documents_folder());
  while (_is_data_folder(folder) && folder.has_relative_path()) folder = folder.parent_path();
  return folder;
}

LoggerSession::CopyTarget LoggerSession::copy_target(
    const std::filesystem::path& destination) const {
  for (const auto& live : {std::optional(save_as_source()), _storage.current_data_path,
                           _storage.current_alarm_path}) {
    if (live && same_path(*live, destination)) return CopyTarget::day_file;
  }
  const std::filesystem::path target = comparable_path(destination);
  if (DailyStorage::is_day_file_name(_storage.prefix, target.filename()) &&
      _is_data_folder(target.parent_path()))
    return CopyTarget::day_file;
  std::error_code ec;
  return std::filesystem::exists(std::filesystem::symlink_status(target, ec))
             ? CopyTarget::existing_file
             : CopyTarget::new_file;
}

void LoggerSession::copy_day_file(const std::filesystem::path& destination) {
  if (copy_target(destination) == CopyTarget::day_file)
    throw FileError(std::make_error_code(std::errc::operation_not_permitted), destination);
  // The open file is synced first, so the copy holds every row written.
  if (_storage.current_data_path)
    _storage.copy_current_data(destination);
  else
    copy_with_times(_current_daily_path(), destination);
  _last_copy_folder = comparable_path(destination).parent_path();
}

void LoggerSession::save_file(const std::filesystem::path& destination, std::string_view bytes) {
  if (copy_target(destination) == CopyTarget::day_file)
    throw FileError(std::make_error_code(std::errc::operation_not_permitted), destination);
  write_export_file(destination, bytes);
  _last_copy_folder = comparable_path(destination).parent_path();
}

void LoggerSession::_save_failed(const std::string& message, LocalTime when) {
  // The footer keeps the failure for as long as it lasts; a run of the same
  // error is one entry with a count, so it never pushes alarms off the list.
  ++_unsaved_polls;
  const bool same = _footer.kind == Footer::Kind::save_error && _footer.error == message;
  _footer = {Footer::Kind::save_error, message};
  LogEntry entry;
  entry.time = when;
  entry.tag = EntryTag::alarm;
  entry.key = "save_error";
  entry.detail = message;
  if (same && _unsaved_polls > 1)
    _view.repeat_entry(entry);
  else
    _view.add_entry(entry);
}

void LoggerSession::_save_succeeded(LocalTime when) {
  if (_unsaved_polls == 0) return;
  _add_entry("saving_resumed", EntryTag::info, {{"count", std::to_string(_unsaved_polls)}}, {},
             -1, when);
  _unsaved_polls = 0;
}

bool LoggerSession::_report_reopened() {
  if (!std::exchange(_storage.reopened, false)) return false;
  // The new alarm file begins with the alarms still standing, written with
  // the next saved sample as if they began there.
  _last_alarm_status.fill(ProbeStatus::none);
  _add_entry(
      "files_reopened", EntryTag::warn,
      {{"file", _storage.current_data_path ? path_to_utf8(_storage.current_data_path->filename())
                                           : std::string()}});
  return true;
}

void LoggerSession::_enter_lost() {
  _lost_device = _device;
  _device.reset();
  _storage.close();
  _last_saved_monotonic.reset();
  _footer = {Footer::Kind::lost, {}};
  // The chart, the counter and the last real reading stay as they were.
  if (_last_sample) _view.show_sample(*_last_sample);
  _view.state_changed();
}

// --- demo mode ---------------------------------------------------------------------------

void LoggerSession::_append_demo_sample() {
  const LocalTime now = _clock.local_now();
  Sample sample = demo_sample(now, demo_phase(now));
  _last_sample = sample;
  _demo_samples.push_back(sample);
  if (_demo_samples.size() > DEMO_SAMPLE_CAP) {
    _demo_samples.erase(_demo_samples.begin(),
                        _demo_samples.end() - static_cast<std::ptrdiff_t>(DEMO_SAMPLE_CAP));
    _view.chart_set_samples(_demo_samples, true);
  } else {
    _view.chart_append(sample);
  }
  _view.show_sample(sample);
}

void LoggerSession::_enter_demo(bool initial) {
  if (!initial && (_demo_mode || !_device)) return;
  _demo_mode = true;
  _device.reset();
  _storage.close();
  _last_saved_monotonic.reset();
  _demo_samples = make_demo_history(_clock.local_now());
  _view.chart_set_samples(_demo_samples);
  _view.chart_show_24h();
  _last_sample = _demo_samples.back();
  _view.show_sample(*_last_sample);
  _measurement_count = 0;
  _current_file = {CurrentFile::Kind::demo, std::nullopt};
  _footer = {Footer::Kind::demo, {}};
  _demo_last_tick = _clock.monotonic();
  _view.state_changed();
}

// --- the rules -------------------------------------------------------------------------------

std::array<ProbeStatus, MAX_PROBES> LoggerSession::_evaluate_statuses(
    const ProbeReadings& readings) const {
  return evaluate_statuses(readings, _settings.alarms);
}

void LoggerSession::_handle_alarm_transitions(const Sample& sample, bool persist) {
  for (std::size_t i = 0; i < static_cast<std::size_t>(MAX_PROBES); ++i) {
    const ProbeStatus now = sample.status[i];
    if (now == _last_alarm_status[i]) continue;
    if (const auto t = alarm_transition(now, _last_alarm_status[i], _alarm(i))) {
      _add_entry(std::string(t->entry_key), t->tag, {}, {}, static_cast<int>(i), sample.timestamp);
      // A failed write leaves this probe's previous status as it was, so the
      // change is found again with the next saved sample.
      if (persist)
        _storage.write_alarm_event(sample.timestamp, static_cast<int>(i), std::string(t->kind),
                                   sample.temperature_at(i), t->threshold,
                                   std::string(t->description));
    }
    _last_alarm_status[i] = now;
  }
}

}  // namespace kaldo
