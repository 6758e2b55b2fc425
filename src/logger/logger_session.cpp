#include "logger/logger_session.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "common/account_name.h"
#include "common/atomic_file.h"
#include "common/file_error.h"
#include "history/export_file.h"
#include "logger/record_state.h"
#include "model/outage.h"
#include "storage/audit_file.h"
#include "storage/day_reader.h"
#include "storage/folder_lock_text.h"
#include "storage/run_marker.h"

namespace kaldo {

namespace {

constexpr const char* FILE_PREFIX = "KALDO8";

std::vector<AlarmSetting> eight(std::vector<AlarmSetting> thresholds) {
  thresholds.resize(MAX_PROBES);
  return thresholds;
}

}  // namespace

std::string format_elapsed(double seconds) {
  constexpr double LIMIT = 1e15;
  const long long s =
      seconds > 0 ? static_cast<long long>(std::trunc(std::min(seconds, LIMIT))) : 0;
  char text[40];
  std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld", s / 3600, (s % 3600) / 60, s % 60);
  return text;
}

LoggerSession::LoggerSession(AppSettings settings, SessionOptions options)
    : clock_(std::move(options.clock)),
      save_settings_(std::move(options.save_settings)),
      settings_(std::move(settings)),
      recorder_(path_from_utf8(settings_.data_dir), FILE_PREFIX,
                clock_.monotonic ? clock_.monotonic() : monotonic_seconds()),
      monitor_(settings_.alarms),
      copies_(FILE_PREFIX),
      audit_(FILE_PREFIX, options.account.empty() ? account_name() : std::move(options.account)),
      settings_file_(std::move(options.settings_file)),
      acquisition_(options.acquisition),
      settings_damage_(std::move(options.settings_damage)),
      run_marker_dir_(std::move(options.run_marker_dir)) {
  if (!clock_.monotonic) clock_.monotonic = monotonic_seconds;
  if (!clock_.local_now) clock_.local_now = [] { return kaldo::local_now(); };
  if (!save_settings_) save_settings_ = [](const AppSettings& s) { save_settings(s); };
  settings_.alarms = eight(std::move(settings_.alarms));
  state_.path_text = settings_.data_dir;
  fill_state();
  copies_.add_data_folder(recorder_.data_dir());
  worker_ = std::make_unique<AcquisitionWorker>(
      queue_, options.poll_interval_seconds.value_or(settings_.interval_seconds),
      std::move(options.port_lister), std::move(options.port_opener), options.timings);
}

LoggerSession::~LoggerSession() { shutdown(); }

// --- who is told ---------------------------------------------------------------

void LoggerSession::add_listener(SessionListener& listener) { listeners_.push_back(&listener); }

void LoggerSession::remove_listener(SessionListener& listener) {
  listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), &listener), listeners_.end());
}

void LoggerSession::set_chart(ChartSink* chart) { chart_ = chart; }

// --- running ---------------------------------------------------------------------

void LoggerSession::start() {
  started_at_ = clock_.local_now();
  if (chart_) chart_->chart_set_alarms(settings_.alarms);
  enter_demo();
  add_entry("program_started");
  if (settings_damage_) {
    SettingsDamageEntry note = settings_damage_entry(*settings_damage_);
    add_entry(std::move(note.key), note.tag, std::move(note.args));
  }
  if (!run_marker_dir_.empty()) {
    // The run before did not close in order: say so, with its last row on disk.
    if (const auto unclean = take_run_marker(run_marker_dir_, recorder_.data_dir(),
                                             recorder_.prefix(), clock_.local_now())) {
      unclean_end_ = unclean->last_row;
      if (unclean->last_row)
        add_entry("unclean_end", EntryTag::warn, {{"time", format_date_time(*unclean->last_row)}});
      else
        add_entry("unclean_end_no_row", EntryTag::warn);
    }
  }
  answer_unmade_changes();
  // The record goes on where the last run left it: an alarm that still
  // stands is not a new one, and one that ended meanwhile is closed.
  monitor_.resume(standing_in_last_alarm_file(recorder_.data_dir(), recorder_.prefix(),
                                              local_date(started_at_)));
  if (acquisition_) worker_->start();
}

void LoggerSession::pump() {
  if (shut_down_) return;
  while (auto event = queue_.try_get()) {
    // One event that fails must not stop the ones after it; there is no
    // better place to report such a failure than not at all.
    try {
      handle(*event);
    } catch (...) {
    }
  }
}

void LoggerSession::shutdown() {
  if (shut_down_) return;
  shut_down_ = true;
  // A thread still busy on the serial line after 1.2 s is left to end on its
  // own; it never touches the queue once the worker object is gone.
  worker_->stop();
  try {
    worker_->join_for(1.2);
  } catch (...) {
  }
  // The worker is stopped, so the queue is final: readings it still holds
  // are written before the files close. Nothing else matters any more.
  while (auto event = queue_.try_get()) {
    if (!std::holds_alternative<Sampled>(*event)) continue;
    try {
      handle(*event);
    } catch (...) {
    }
  }
  // The record ends with the program, when this run wrote to it.
  if (start_recorded_) try_record_event(AlarmKind::program_ended, clock_.local_now());
  recorder_.release();
  // The last step: the next start finds no marker and knows this run ended in order.
  if (!run_marker_dir_.empty()) clear_run_marker(run_marker_dir_);
}

void LoggerSession::tick() {
  if (shut_down_) return;
  const double now = clock_.monotonic();
  state_.elapsed = recorder_.elapsed(now);
  if (demo_mode_) {
    state_.next_save = {NextSave::Kind::demo, 0};
    if (demo_.due(now)) append_demo_sample();
  } else if (recorder_.logging() && device_) {
    try {
      const auto old_date = recorder_.date();
      ensure_storage(false);
      if (old_date && recorder_.date() != old_date) add_entry("midnight_file");
    } catch (const std::exception& e) {
      state_.footer = {Footer::Kind::save_error, failure_text(e)};
    }
    state_.next_save = {NextSave::Kind::seconds,
                        recorder_.seconds_to_next_save(now, settings_.interval_seconds)};
  } else {
    state_.next_save = {NextSave::Kind::dash, 0};
  }
  publish_state();
}

// --- acquisition events ------------------------------------------------------------

void LoggerSession::handle(const Event& event) {
  std::visit(Overloaded{
                 [&](const Searching&) { publish_state(); },
                 [&](const NotFound&) { publish_state(); },
                 [&](const Connected& e) {
                   if (e.device) on_connected(*e.device);
                 },
                 [&](const Disconnected&) {
                   // Synthetic readings only before the first instrument:
                   // after that they would pass for the lost one's, and the
                   // list must not announce a demo that does not come.
                   add_entry(device_ ? "disconnected_searching" : "disconnected", EntryTag::warn);
                   if (device_) on_lost();
                 },
                 [&](const PollWarning& e) {
                   // Once per run of failed polls.
                   if (e.failures == 1) add_entry("poll_retry", EntryTag::warn);
                 },
                 [&](const Sampled& e) {
                   // Only an instrument that is connected now is logged.
                   if (device_) on_sample(e.snapshot);
                 },
                 [](const DebugError&) {},
             },
             event);
}

void LoggerSession::on_connected(const DeviceInfo& info) {
  const bool found_again = lost_device_.has_value();
  device_ = info;
  lost_device_.reset();
  demo_mode_ = false;
  recorder_.set_data_dir(path_from_utf8(settings_.data_dir));
  monitor_.forget();
  live_.reset();
  publish_state();
  add_entry("connected_event", EntryTag::info, {{"model", info.model}, {"port", info.port}});
  try {
    if (recorder_.logging()) {
      ensure_storage(true);
      if (found_again)
        try_record_event(AlarmKind::instrument_found, clock_.local_now(),
                         info.model + ", " + info.port);
    } else {
      load_existing_real_chart();
    }
  } catch (const std::exception& e) {
    state_.footer = {Footer::Kind::save_error, failure_text(e)};
    // The demo history must not pass for the instrument's readings; the
    // clock tick reloads the day's file once it can open it.
    chart_replace({});
    recorder_.set_rows(0);
    state_.current_file = {CurrentFile::Kind::named, std::nullopt};
    publish_state();
    return;
  }
  refresh_footer();
  publish_state();
}

void LoggerSession::on_sample(const StateSnapshot& snapshot) {
  Sample sample;
  sample.timestamp = snapshot.timestamp;
  if (snapshot.device != origin_of_ || !origin_) {
    origin_of_ = snapshot.device;
    origin_ = snapshot.device ? make_origin(snapshot.device->model, snapshot.device->port)
                              : make_origin("", "");
  }
  sample.origin = origin_;
  // Every producer gives all eight probes; one that reported fewer has the
  // rest absent.
  for (std::size_t i = 0; i < static_cast<std::size_t>(MAX_PROBES); ++i)
    sample.readings.set(i, snapshot.readings.temperature(i), snapshot.readings.present(i),
                        snapshot.readings.valid(i));
  sample.status = monitor_.observe(snapshot.readings, clock_.monotonic());

  // A row is written at each save interval's time; a live reading between
  // rows is shown and watched, and writes only the alarm rows it causes, at
  // its own time.
  const bool row = snapshot.row;
  // Whether to touch the files at all; what is recorded is looked up again
  // after them, since files opened anew are headed with what stands.
  bool written = false;
  bool row_done = false;
  // A file made anew since the last sample is headed with what stands.
  if (recorder_.logging() && recorder_.take_new_alarm_file()) monitor_.restate();
  if (recorder_.logging() && (row || monitor_.reports_change(sample, true))) {
    try {
      ensure_storage(false);
      if (row) {
        const bool rolled = recorder_.write_sample(sample, clock_.monotonic());
        row_done = true;
        if (rolled) {
          // A reading from before midnight handled after the roll-over: its
          // day's file was opened again for it. Or the file went missing in
          // the instant since ensure_storage looked.
          if (!report_reopened())
            add_entry("new_daily", EntryTag::info, {}, {}, -1, sample.timestamp);
          chart_replace({});
        }
        set_current_file_from_storage();
        written = true;
        if (recorder_.data_path())
          each_listener([&](SessionListener& l) { l.row_written(sample, *recorder_.data_path()); });
        save_succeeded(sample.timestamp);
      }
      // After the data row, so alarm rows always follow the row they belong to.
      record_transitions(sample, true);
      report_reopened();
    } catch (const std::exception& e) {
      // Only a reading without its data row is a reading not saved; an alarm
      // row that failed is written with the next saved sample.
      save_failed(failure_text(e), sample.timestamp, row && !row_done);
      written = false;
    }
  } else {
    // Nothing to write (no change makes a row): the alarm file's record
    // follows all the same.
    try {
      record_transitions(sample, recorder_.logging());
    } catch (const std::exception& e) {
      save_failed(failure_text(e), sample.timestamp, false);
    }
  }
  live_ = sample;
  if (row && chart_) chart_->chart_append(sample);
  show(sample);
  each_listener([&](SessionListener& l) { l.reading_taken(sample); });
  // Only a row written clears a save error; a live reading writes none.
  if (written || !recorder_.logging()) refresh_footer();
  publish_state();
}

void LoggerSession::on_lost() {
  if (recorder_.logging()) {
    try_record_event(
        AlarmKind::instrument_lost, clock_.local_now(),
        shown_ ? "ostatni odczyt " + format_date_time(shown_->timestamp) : std::string());
  }
  lost_device_ = device_;
  device_.reset();
  recorder_.close();
  state_.footer = {Footer::Kind::lost, {}};
  // The chart, the counter and the last real reading stay as they were.
  if (shown_) show(*shown_);
  publish_state();
}

// --- the day's files -------------------------------------------------------------------

void LoggerSession::ensure_storage(bool load_chart) {
  if (demo_mode_ || !device_ || !recorder_.logging()) return;
  const bool rolled = recorder_.ensure_date(clock_.local_now());
  report_taken_over();
  record_start();
  set_current_file_from_storage();
  state_.path_text = path_to_utf8(recorder_.data_dir());
  // A file opened anew at its place is shown as it now stands, like a new day.
  report_reopened();
  if (load_chart || rolled) {
    show_day(recorder_.data_path() ? load_day_samples(*recorder_.data_path())
                                   : std::vector<Sample>{});
  }
}

void LoggerSession::load_existing_real_chart() {
  const std::filesystem::path path = recorder_.today_path(clock_.local_now());
  std::error_code ec;
  const bool exists = std::filesystem::exists(path, ec);
  state_.current_file = {
      CurrentFile::Kind::named,
      exists ? std::optional<std::string>(path_to_utf8(path.filename())) : std::nullopt};
  show_day(exists ? load_day_samples(path) : std::vector<Sample>{});
}

void LoggerSession::set_current_file_from_storage() {
  state_.current_file = {
      CurrentFile::Kind::named,
      recorder_.data_path()
          ? std::optional<std::string>(path_to_utf8(recorder_.data_path()->filename()))
          : std::nullopt};
}

bool LoggerSession::report_reopened() {
  if (!recorder_.take_reopened()) return false;
  // The new alarm file begins with the alarms still standing, written with
  // the next saved sample (the storage marks it as a new alarm file).
  add_entry("files_reopened", EntryTag::warn,
            {{"file", recorder_.data_path() ? path_to_utf8(recorder_.data_path()->filename())
                                            : std::string()}});
  return true;
}

void LoggerSession::save_failed(const std::string& message, LocalTime when, bool row_lost) {
  // The footer keeps the failure for as long as it lasts; a run of the same
  // error is one entry with a count, so it never pushes alarms off the list.
  const int unsaved = recorder_.save_failed(row_lost);
  if (!outage_) {
    outage_.emplace();
    outage_->since = when;
    outage_->message = message;
    // The alarm file says so at once when it can take a row (a data file
    // that cannot be written beside one that can), else once writing works.
    try {
      record_event(AlarmKind::save_failed, when, message);
      outage_->recorded = true;
    } catch (const std::exception&) {
    }
  } else if (outage_->resumed) {
    // It failed again before its end was written: the outage goes on.
    outage_->resumed.reset();
  }
  const bool same =
      state_.footer.kind == Footer::Kind::save_error && state_.footer.error == message;
  state_.footer = {Footer::Kind::save_error, message};
  LogEntry entry;
  entry.time = when;
  entry.tag = EntryTag::alarm;
  entry.key = "save_error";
  entry.detail = message;
  if (same && unsaved > 1) {
    const EventLog::Repeat r = log_.repeat(std::move(entry));
    publish_entry(r.newest, r.repeated);
  } else {
    publish_entry(log_.add(std::move(entry)), false);
  }
}

void LoggerSession::save_succeeded(LocalTime when) {
  folder_held_ = false;
  if (const std::optional<int> lost = recorder_.save_succeeded()) {
    add_entry("saving_resumed", EntryTag::info, {{"count", std::to_string(*lost)}}, {}, -1, when);
    if (!outage_) {
      outage_.emplace();
      outage_->since = when;
    }
    outage_->resumed = when;
    outage_->rows_lost += *lost;
  }
  record_outage();
}

void LoggerSession::record_outage() {
  if (!outage_ || !outage_->resumed) return;
  const LocalTime resumed = *outage_->resumed;
  if (!outage_->recorded) {
    // A row goes to the file of its own date: an outage from an earlier day
    // is told on the day it ended, at its end.
    const LocalTime since =
        local_date(outage_->since) == local_date(resumed) ? outage_->since : resumed;
    std::string detail = outage_->message;
    if (since != outage_->since) detail = "od " + format_date_time(outage_->since) + ", " + detail;
    record_event(AlarmKind::save_failed, since, detail);
    outage_->recorded = true;
  }
  record_event(AlarmKind::save_resumed, resumed, std::to_string(outage_->rows_lost));
  outage_.reset();
}

void LoggerSession::record_start() {
  if (start_recorded_) return;
  const LocalTime now = clock_.local_now();
  // Stamped with the start itself, unless that was another day.
  const LocalTime when = local_date(started_at_) == local_date(now) ? started_at_ : now;
  std::string detail;
  if (unclean_end_ && *unclean_end_)
    detail = "ostatni zapisany wiersz " + format_date_time(**unclean_end_);
  start_recorded_ = true;
  try {
    record_event(unclean_end_ ? AlarmKind::program_started_unclean : AlarmKind::program_started,
                 when, detail);
  } catch (...) {
    start_recorded_ = false;
    throw;
  }
}

void LoggerSession::record_event(AlarmKind kind, LocalTime when, const std::string& detail,
                                 int probe) {
  record_start();
  std::string description(alarm_file_description(kind));
  if (!detail.empty()) description += ": " + detail;
  recorder_.write_alarm(when, probe, alarm_file_code(kind), std::nullopt, std::nullopt,
                        description);
}

void LoggerSession::try_record_event(AlarmKind kind, LocalTime when, const std::string& detail) {
  try {
    record_event(kind, when, detail);
  } catch (const std::exception&) {
    // The save error shows with the next row; this one is not worth more.
  }
}

void LoggerSession::refresh_footer() {
  if (demo_mode_) {
    state_.footer = {Footer::Kind::demo, {}};
    state_.current_file = {CurrentFile::Kind::demo, std::nullopt};
  } else {
    state_.footer = {recorder_.logging() ? Footer::Kind::auto_save : Footer::Kind::save_stopped,
                     {}};
  }
}

// --- what is shown -------------------------------------------------------------------------

void LoggerSession::show(const Sample& sample) {
  shown_ = sample;
  each_listener([&](SessionListener& l) { l.reading_shown(sample); });
}

void LoggerSession::show_day(std::vector<Sample> samples) {
  recorder_.set_rows(static_cast<int>(samples.size()));
  std::optional<Sample> last;
  if (!samples.empty()) last = samples.back();
  chart_replace(std::move(samples));
  // The instrument's latest reading stays the current one: a file's last
  // row (another folder's, an older day's) is not. Without a reading yet,
  // the row is shown with the statuses the file holds, not evaluated again.
  if (live_)
    show(*live_);
  else if (last)
    show(*last);
}

double LoggerSession::chart_gap() const {
  // Demo history is ten minutes apart: never an outage.
  if (demo_mode_) return std::numeric_limits<double>::infinity();
  return outage_gap_seconds(settings_.interval_seconds);
}

void LoggerSession::chart_replace(std::vector<Sample> samples, bool keep_view) {
  if (!chart_) return;
  // Demo mode begins and ends with a new list.
  chart_->chart_set_gap(chart_gap());
  chart_->chart_set_samples(std::move(samples), keep_view);
}

void LoggerSession::add_entry(std::string key, EntryTag tag, TrArgs args, std::string detail,
                              int probe, std::optional<LocalTime> time) {
  LogEntry entry;
  entry.time = time ? *time : clock_.local_now();
  entry.probe = probe;
  // The name the probe had then: a later rename must not move the event.
  if (probe >= 0 && static_cast<std::size_t>(probe) < settings_.alarms.size())
    entry.label = settings_.alarms[static_cast<std::size_t>(probe)].name;
  entry.tag = tag;
  entry.key = std::move(key);
  entry.args = std::move(args);
  entry.detail = std::move(detail);
  publish_entry(log_.add(std::move(entry)), false);
}

void LoggerSession::add_note(std::string key, EntryTag tag, TrArgs args, std::string detail) {
  if (shut_down_) return;
  LogEntry entry;
  entry.time = clock_.local_now();
  entry.tag = tag;
  entry.key = std::move(key);
  entry.args = std::move(args);
  entry.detail = std::move(detail);
  const EventLog::Repeat r = log_.repeat(std::move(entry));
  publish_entry(r.newest, r.repeated);
}

void LoggerSession::publish_entry(const LogEntry& entry, bool repeated) {
  each_listener([&](SessionListener& l) {
    if (repeated)
      l.entry_repeated(entry);
    else
      l.entry_added(entry);
  });
}

void LoggerSession::fill_state() {
  state_.connection = demo_mode_ ? Connection::demo
                      : device_  ? Connection::connected
                                 : Connection::lost;
  state_.device = state_.connection == Connection::connected ? device_
                  : state_.connection == Connection::lost    ? lost_device_
                                                             : std::nullopt;
  state_.lost_since = state_.connection == Connection::lost && shown_
                          ? std::optional<LocalTime>(shown_->timestamp)
                          : std::nullopt;
  state_.logging = recorder_.logging();
  state_.measurements = recorder_.rows();
  state_.probes_in_alarm.clear();
  const auto& recorded = monitor_.recorded();
  for (std::size_t p = 0; p < recorded.size(); ++p) {
    if (is_alarm(recorded[p])) state_.probes_in_alarm.push_back(static_cast<int>(p));
  }
  state_.language = settings_.language;
  state_.interval_seconds = settings_.interval_seconds;
  state_.alarm_sound = settings_.alarm_sound;
  state_.thresholds = settings_.alarms;
}

void LoggerSession::publish_state() {
  fill_state();
  each_listener([&](SessionListener& l) { l.state_changed(state_); });
  update_alerts();
}

// --- alerts ------------------------------------------------------------------------------------

AlertInput LoggerSession::alert_input() const {
  AlertInput input;
  input.demo = demo_mode_;
  if (input.demo) return input;
  // While a found instrument is lost, only the loss (and only while
  // logging), since its probes' state is not known.
  if (!recorder_.logging())
    input.not_saving = NotSaving::stopped;
  else if (state_.footer.kind == Footer::Kind::save_error)
    input.not_saving = folder_held_ ? NotSaving::folder_held : NotSaving::save_error;
  if (!device_) {
    input.instrument_lost = recorder_.logging();
    return input;
  }
  if (!live_) return input;
  const auto& thresholds = monitor_.thresholds();
  for (std::size_t i = 0; i < input.probes.size(); ++i) {
    ProbeAlertState& probe = input.probes[i];
    probe.status = live_->status_at(i);
    if (live_->valid_at(i)) probe.reading = live_->temperature_at(i);
    if (probe.status == ProbeStatus::alarm_high) probe.threshold = thresholds[i].high;
    if (probe.status == ProbeStatus::alarm_low) probe.threshold = thresholds[i].low;
  }
  return input;
}

void LoggerSession::update_alerts() {
  // Readings still written while closing raise no alert any more.
  if (shut_down_) return;
  AlertUpdate update;
  try {
    update = alerts_.update(alert_input(), clock_.monotonic(), settings_.alarm_sound);
  } catch (const std::exception&) {
    // A clock that fails leaves the alerts as they were until the next change.
    return;
  }
  each_listener([&](SessionListener& l) { l.alerts_changed(update); });
}

LoggerSession::AcknowledgeResult LoggerSession::acknowledge_alarms(std::string_view who,
                                                                   std::string_view comment) {
  AcknowledgeResult result;
  if (shut_down_) return result;
  if ((result.refused = check_acknowledgement(who, comment))) return result;
  Acknowledgement ack;
  ack.time = clock_.local_now();
  ack.who = ack_trimmed(who);
  ack.comment = ack_trimmed(comment);
  ack.alarms = alerts_.acknowledge();
  result.acknowledged = ack.alarms;
  AlertUpdate update;
  update.standing = alerts_.standing();
  update.level = alerts_.level();
  update.unacknowledged = alerts_.unacknowledged();
  each_listener([&](SessionListener& l) { l.alerts_changed(update); });
  if (ack.alarms.empty()) return result;

  // Offered to the next one; the acknowledgement does not wait for the file.
  if (settings_.acknowledged_by != ack.who) {
    settings_.acknowledged_by = ack.who;
    keep_settings();
  }
  // The record: who took note of which alarms, and what was done.
  if (!demo_mode_) {
    const bool open_before = recorder_.date().has_value();
    try {
      record_event(AlarmKind::acknowledged, ack.time, acknowledgement_detail(ack));
    } catch (const std::exception& e) {
      result.write_error = failure_text(e);
    }
    // Written while nothing else is: the files close again, and a stopped
    // record leaves the folder to other writers.
    if (!open_before) {
      if (recorder_.logging())
        recorder_.close();
      else
        recorder_.release();
    }
  }

  std::string probes;
  bool instrument = false;
  bool recording = false;
  for (const Alarm& alarm : ack.alarms) {
    if (alarm.probe == INSTRUMENT_ALERT)
      instrument = true;
    else if (alarm.probe == RECORDING_ALERT)
      recording = true;
    else
      probes += (probes.empty() ? "" : ", ") + probe_label(settings_.alarms, alarm.probe);
  }
  // Who and why first, so that the list shows what was acknowledged on top.
  if (result.write_error)
    add_entry("rec_acknowledged_not_written", EntryTag::alarm, {}, *result.write_error);
  add_entry("rec_acknowledged_by", EntryTag::info, {{"who", ack.who}, {"comment", ack.comment}});
  if (instrument) add_entry("lost_acknowledged");
  if (recording) add_entry("not_saving_acknowledged");
  if (!probes.empty()) add_entry("alarms_acknowledged", EntryTag::info, {{"alarms", probes}});
  each_listener([&](SessionListener& l) { l.alarms_acknowledged_by(ack); });
  return result;
}

// --- logging control --------------------------------------------------------------------------

void LoggerSession::toggle_logging() {
  if (recorder_.logging())
    stop_logging();
  else
    start_logging();
}

void LoggerSession::start_logging() {
  if (!recorder_.start(clock_.monotonic())) return;
  // The alarm file says again what stands with the first logged sample; an
  // alarm that began while stopped is written as beginning there, one that
  // ended meanwhile as ended there.
  monitor_.restate();
  add_entry("logging_started");
  if (!demo_mode_ && device_) {
    try {
      const LocalTime now = clock_.local_now();
      recorder_.ensure_date(now);
      report_taken_over();
      record_event(AlarmKind::logging_started, now);
      set_current_file_from_storage();
    } catch (const std::exception& e) {
      state_.footer = {Footer::Kind::save_error, failure_text(e)};
      publish_state();
      return;
    }
  }
  refresh_footer();
  publish_state();
}

void LoggerSession::stop_logging() {
  if (!recorder_.logging()) return;
  if (!demo_mode_ && device_) try_record_event(AlarmKind::logging_stopped, clock_.local_now());
  recorder_.stop(clock_.monotonic());
  add_entry("logging_stopped_event", EntryTag::warn);
  state_.footer = {demo_mode_ ? Footer::Kind::demo : Footer::Kind::save_ok, {}};
  publish_state();
}

std::optional<std::string> LoggerSession::set_interval(int seconds) {
  AppSettings next = settings_;
  next.interval_seconds = seconds;
  if (auto refused = audit_change(next)) return refused;
  settings_.interval_seconds = seconds;
  auto failure = keep_settings();
  // In force for this run even when it could not be kept, so the worker's
  // pace, the countdown and the chart's outages agree with what is shown.
  recorder_.restart_countdown();
  worker_->set_interval_seconds(seconds);
  if (chart_) chart_->chart_set_gap(chart_gap());
  publish_state();
  return failure;
}

// --- thresholds, folder, language -----------------------------------------------------------

std::optional<std::string> LoggerSession::set_thresholds(
    const std::vector<AlarmSetting>& thresholds) {
  // A value the dialog refuses never reaches the rules, whoever sends it.
  for (const AlarmSetting& t : thresholds) {
    if (alarm_fault(t) != AlarmFault::none)
      throw std::invalid_argument("thresholds out of order or range");
  }
  AppSettings next = settings_;
  next.alarms = eight(thresholds);
  if (auto refused = audit_change(next)) return refused;
  settings_.alarms = std::move(next.alarms);
  auto failure = keep_settings();
  // The new thresholds are in force for this run either way.
  monitor_.set_thresholds(settings_.alarms);
  if (chart_) chart_->chart_set_alarms(settings_.alarms);
  if (live_) live_->status = monitor_.evaluate(live_->readings);
  std::optional<Sample> shown = shown_;
  if (shown) shown->status = monitor_.evaluate(shown->readings);
  publish_state();
  if (shown) show(*shown);
  if (!failure) add_entry("thresholds_saved");
  return failure;
}

LoggerSession::FolderChange LoggerSession::change_folder(const std::filesystem::path& folder) {
  FolderChange result;
  try {
    write_test(folder);
  } catch (const std::exception& e) {
    result.write_error = e.what();
    return result;
  }
  const std::string folder_text = path_to_utf8(folder);
  AppSettings next = settings_;
  next.data_dir = folder_text;
  // The new folder's trail begins with how it came to be chosen; the old
  // one's ends with where the record went on.
  if (auto refused = audit_change(next, {folder}, {path_from_utf8(settings_.data_dir)})) {
    result.write_error = std::move(refused);
    return result;
  }
  settings_.data_dir = folder_text;
  folder_held_ = false;
  result.settings_error = keep_settings();
  recorder_.set_data_dir(folder);
  copies_.add_data_folder(folder);
  state_.path_text = folder_text;
  if (!demo_mode_ && device_ && recorder_.logging()) {
    try {
      ensure_storage(true);
    } catch (const std::exception& e) {
      result.open_error = failure_text(e);
    }
  }
  // Added whether or not the day's files could be opened there.
  add_entry("folder_changed", EntryTag::info, {{"path", folder_text}});
  publish_state();
  return result;
}

std::optional<std::string> LoggerSession::set_language(const std::string& language) {
  AppSettings next = settings_;
  next.language = language;
  if (auto refused = audit_change(next)) return refused;
  settings_.language = language;
  auto failure = keep_settings();
  publish_state();
  return failure;
}

std::optional<std::string> LoggerSession::set_alarm_sound(bool on) {
  AppSettings next = settings_;
  next.alarm_sound = on;
  if (auto refused = audit_change(next)) return refused;
  settings_.alarm_sound = on;
  auto failure = keep_settings();
  publish_state();
  return failure;
}

std::optional<std::string> LoggerSession::set_notifications(std::string site_name,
                                                            NotifySettings notify) {
  settings_.site_name = std::move(site_name);
  settings_.notify = std::move(notify);
  return keep_settings();
}

std::optional<std::string> LoggerSession::set_window_geometry(const WindowGeometry& geometry) {
  if (settings_.window == geometry) return std::nullopt;
  settings_.window = geometry;
  return keep_settings();
}

std::optional<std::string> LoggerSession::set_mqtt(const MqttSettings& mqtt,
                                                   const std::string& site_name) {
  settings_.mqtt = mqtt;
  settings_.site_name = site_name;
  return keep_settings();
}

void LoggerSession::report(std::string key, EntryTag tag, TrArgs args, std::string detail) {
  add_entry(std::move(key), tag, std::move(args), std::move(detail));
}

std::string LoggerSession::failure_text(const std::exception& e) {
  if (const auto* held = dynamic_cast<const FolderHeld*>(&e)) {
    folder_held_ = true;
    return lock_refusal_text(settings_.language, held->result(), held->lock_file());
  }
  return e.what();
}

void LoggerSession::report_taken_over() {
  // A writer that ended without closing left its lock: the folder is ours now.
  if (const std::optional<LockHolder> dead = recorder_.take_taken_over())
    add_entry(LOCK_TAKEN_OVER_KEY, EntryTag::warn, lock_taken_over_args(*dead));
}

std::optional<std::string> LoggerSession::audit_change(
    const AppSettings& next, const std::vector<std::filesystem::path>& required,
    const std::vector<std::filesystem::path>& optional) {
  if (const auto failure = audit_.record(settings_, next, clock_.local_now(), required, optional))
    return audit_refused(*failure);
  return std::nullopt;
}

std::optional<std::string> LoggerSession::audit_change(const AppSettings& next) {
  return audit_change(next, {path_from_utf8(settings_.data_dir)});
}

std::optional<std::string> LoggerSession::audit_refused(const std::string& reason) {
  add_entry("audit_refused", EntryTag::alarm, {}, reason);
  // The views put back what they showed of the choice.
  publish_state();
  return tr(settings_.language, "audit_refused") + ": " + reason;
}

std::optional<std::string> LoggerSession::audit_choice(const std::string& setting,
                                                       const std::string& old_value,
                                                       const std::string& new_value) {
  if (old_value == new_value) return std::nullopt;
  try {
    append_audit_rows(path_from_utf8(settings_.data_dir), recorder_.prefix(),
                      std::vector<AuditRow>{
                          {clock_.local_now(), audit_.account(), setting, old_value, new_value}});
  } catch (const std::exception& e) {
    return audit_refused(e.what());
  }
  return std::nullopt;
}

void LoggerSession::answer_unmade_changes() {
  if (settings_file_.empty()) return;
  std::optional<LocalTime> written;
  std::error_code ec;
  const auto stamp = std::filesystem::last_write_time(settings_file_, ec);
  if (!ec) {
    const auto system = std::chrono::file_clock::to_sys(stamp);
    written = local_from_epoch(std::chrono::duration<double>(system.time_since_epoch()).count());
  }
  if (const auto unmade = audit_.answer_unmade(path_from_utf8(settings_.data_dir), settings_,
                                               written, clock_.local_now()))
    add_entry("audit_not_in_force", EntryTag::warn, {{"time", format_date_time(*unmade)}});
}

std::optional<std::string> LoggerSession::keep_settings() {
  try {
    save_settings_(settings_);
  } catch (const std::exception& e) {
    return e.what();
  }
  return std::nullopt;
}

// --- copies and exports -----------------------------------------------------------------------

std::filesystem::path LoggerSession::copy_source() const {
  return recorder_.data_path() ? *recorder_.data_path() : recorder_.today_path(clock_.local_now());
}

std::vector<std::filesystem::path> LoggerSession::live_files() const {
  std::vector<std::filesystem::path> live{copy_source()};
  if (recorder_.data_path()) live.push_back(*recorder_.data_path());
  if (recorder_.alarm_path()) live.push_back(*recorder_.alarm_path());
  return live;
}

std::filesystem::path LoggerSession::copy_start_folder() const { return copies_.start_folder(); }

LoggerSession::CopyTarget LoggerSession::copy_target(
    const std::filesystem::path& destination) const {
  return copies_.target(destination, live_files());
}

void LoggerSession::copy_day_file(const std::filesystem::path& destination) {
  copies_.refuse_day_file(destination, live_files());
  // The open file is synced first, so the copy holds every row written.
  if (recorder_.data_path())
    recorder_.copy_open_data(destination);
  else
    copy_with_times(recorder_.today_path(clock_.local_now()), destination);
  copies_.remember(destination);
  add_entry("saved_copy", EntryTag::info, {{"name", path_to_utf8(destination.filename())}});
}

void LoggerSession::save_export(const std::filesystem::path& destination, std::string_view bytes) {
  copies_.refuse_day_file(destination, live_files());
  write_export_file(destination, bytes);
  copies_.remember(destination);
  add_entry("history_exported", EntryTag::info, {{"name", path_to_utf8(destination.filename())}});
}

void LoggerSession::report_written(const std::filesystem::path& file) {
  add_entry("report_daily_saved", EntryTag::info, {{"name", path_to_utf8(file.filename())}});
}

void LoggerSession::report_failed(LocalDate day, const std::string& reason) {
  add_entry("report_daily_failed", EntryTag::warn,
            {{"date", format_date(day)}, {"reason", reason}});
}

// --- demo mode ---------------------------------------------------------------------------------

void LoggerSession::enter_demo() {
  demo_mode_ = true;
  device_.reset();
  recorder_.close();
  std::vector<Sample> history = demo_.restart(clock_.local_now(), clock_.monotonic());
  // Judged on the thresholds in force, as an instrument's readings are.
  for (Sample& sample : history) sample.status = monitor_.evaluate(sample.readings);
  const Sample newest = history.back();
  chart_replace(std::move(history));
  if (chart_) chart_->chart_show_24h();
  show(newest);
  recorder_.set_rows(0);
  state_.current_file = {CurrentFile::Kind::demo, std::nullopt};
  state_.footer = {Footer::Kind::demo, {}};
  publish_state();
}

void LoggerSession::append_demo_sample() {
  const DemoFeed::Step step = demo_.append(clock_.local_now());
  Sample sample = step.sample;
  sample.status = monitor_.evaluate(sample.readings);
  if (step.trimmed)
    chart_replace(demo_.samples(), true);
  else if (chart_)
    chart_->chart_append(sample);
  show(sample);
}

// --- the rules -----------------------------------------------------------------------------------

void LoggerSession::record_transitions(const Sample& sample, bool persist) {
  // A file that does not yet say what stands begins with it.
  if (persist && recorder_.take_new_alarm_file()) monitor_.restate();
  for (const ProbeMonitor::Change& change : monitor_.changes(sample, persist)) {
    const auto p = static_cast<std::size_t>(change.probe);
    const auto& t = change.transition;
    if (t) add_entry(std::string(t->entry_key), t->tag, {}, {}, change.probe, sample.timestamp);
    // A failed write leaves this probe's previous statuses as they were, so
    // the change is found again with the next saved sample.
    if (persist && change.row) {
      const AlarmTransition& row = *change.row;
      recorder_.write_alarm(sample.timestamp, change.probe, row.kind, sample.temperature_at(p),
                            row.threshold, row.description);
    }
    if (t) {
      const AlarmChange reported{sample.timestamp,         change.probe, change.status, *t,
                                 sample.temperature_at(p), persist};
      each_listener([&](SessionListener& l) { l.alarm_changed(reported); });
    }
    monitor_.commit(change, persist);
  }
  if (persist) monitor_.file_pass_done();
}

}  // namespace kaldo
