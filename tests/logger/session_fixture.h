// A logging session over a data folder of the test's own, with clocks the
// test moves and a view that records what the session shows.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "common/file_error.h"
#include "logger/logger_session.h"
#include "readings.h"
#include "session_access.h"
#include "storage/daily_storage.h"
#include "test_env.h"

namespace kaldo::testing {

// The names of the files in `folder`, sorted.
inline std::vector<std::string> file_names(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder))
    names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// The name of the audit trail of the day of `t`.
inline std::string audit_name(LocalTime t) {
  return DailyStorage::day_file_name("KALDO8", local_date(t), DailyStorage::DayFile::audit)
      .string();
}

// Keeps what a window would show: the event list (oldest first), the chart's
// list and the table's sample, and what the other outputs said.
class RecordingView : public SessionListener, public ChartSink {
 public:
  void entry_added(const LogEntry& entry) override { entries.push_back(entry); }
  void entry_repeated(const LogEntry& entry) override {
    ASSERT_FALSE(entries.empty());
    entries.back() = entry;
  }
  void chart_set_samples(std::vector<Sample> samples, bool keep_view) override {
    chart = std::move(samples);
    last_keep_view = keep_view;
  }
  void chart_append(const Sample& sample) override {
    // The chart's own rule: another date starts a new list.
    if (!chart.empty() && local_date(chart.back().timestamp) != local_date(sample.timestamp))
      chart.clear();
    chart.push_back(sample);
  }
  void chart_show_24h() override { ++shows_24h; }
  void chart_set_alarms(const std::vector<AlarmSetting>& alarms) override { chart_alarms = alarms; }
  void chart_set_gap(double seconds) override { gap = seconds; }
  void reading_shown(const Sample& sample) override { shown = sample; }
  void state_changed(const SessionState& s) override {
    ++state_changes;
    state = s;
  }
  void row_written(const Sample& sample, const std::filesystem::path& file) override {
    rows.emplace_back(sample, file);
  }
  void alarm_changed(const AlarmChange& change) override { alarm_changes.push_back(change); }
  void alerts_changed(const AlertUpdate& update) override { alerts.push_back(update); }

  // The newest entry's (probe, key, tag), probe -1 for none.
  std::tuple<int, std::string, EntryTag> last() const {
    if (entries.empty()) return {-2, "", EntryTag::info};
    const LogEntry& e = entries.back();
    return {e.probe, e.key, e.tag};
  }

  std::vector<LogEntry> entries;
  std::vector<Sample> chart;
  bool last_keep_view = false;
  std::vector<AlarmSetting> chart_alarms;
  double gap = 0.0;
  std::optional<Sample> shown;
  int shows_24h = 0;
  int state_changes = 0;
  SessionState state;
  std::vector<std::pair<Sample, std::filesystem::path>> rows;
  std::vector<AlarmChange> alarm_changes;
  std::vector<AlertUpdate> alerts;
};

class SessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    settings_ = AppSettings{};
    settings_.data_dir = path_to_utf8(data_);
    settings_.language = "EN";
  }

  std::unique_ptr<LoggerSession> make_session() {
    SessionOptions options;
    options.clock.monotonic = [this] { return mono_; };
    options.clock.local_now = [this] { return now_; };
    options.account = account_;
    options.settings_file = settings_path_;
    options.save_settings = [this](const AppSettings& s) {
      if (on_save_) on_save_(s);
      if (settings_fail_)
        throw FileError(std::make_error_code(std::errc::read_only_file_system),
                        std::filesystem::path("settings.json"));
      saved_.push_back(s);
    };
    // Events come only through the test's hands.
    options.acquisition = false;
    auto session = std::make_unique<LoggerSession>(settings_, options);
    session->add_listener(view_);
    session->set_chart(&view_);
    session->start();
    // The session as it stands after start-up.
    view_.entries.clear();
    return session;
  }

  static std::shared_ptr<const DeviceInfo> kaldo(const std::string& port = "/dev/ttyUSB3") {
    auto info = std::make_shared<DeviceInfo>();
    info->model = "KALDO8";
    info->model_code = "K8-8T";
    info->firmware = "1.4.0";
    info->protocol = "1.0";
    info->temp_count = 8;
    info->port = port;
    return info;
  }

  // All eight probes present and valid at 20.00 to 27.00 °C, taken now.
  StateSnapshot reading() const { return reading_at(now_); }
  static StateSnapshot reading_at(LocalTime when) {
    StateSnapshot s;
    s.timestamp = when;
    s.readings = eight_readings({20, 21, 22, 23, 24, 25, 26, 27});
    s.device = kaldo();
    return s;
  }

  static void connect(LoggerSession& s, const std::string& port = "/dev/ttyUSB3") {
    SessionTestAccess::feed(s, Connected{kaldo(port)});
  }
  static void feed(LoggerSession& s, const StateSnapshot& snapshot) {
    SessionTestAccess::feed(s, Sampled{snapshot});
  }

  // Deletes the data folder while the session may hold its files open;
  // the error where the system refuses that (Windows keeps open files).
  std::error_code remove_data_folder() const {
    std::error_code ec;
    std::filesystem::remove_all(data_, ec);
    return ec;
  }

  std::filesystem::path day_file(LocalTime when,
                                 DailyStorage::DayFile which = DailyStorage::DayFile::data) const {
    return data_ / DailyStorage::day_file_name("KALDO8", local_date(when), which);
  }
  std::filesystem::path day_file() const { return day_file(now_); }
  std::filesystem::path alarm_file() const { return day_file(now_, DailyStorage::DayFile::alarms); }

  static std::vector<std::string> lines_of(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  // An alarm file's rows of probes (the Sonda column filled), without the
  // header and the rows of no probe (the program, logging, the instrument).
  static std::vector<std::string> probe_rows(const std::filesystem::path& path) {
    std::vector<std::string> rows;
    const auto lines = lines_of(path);
    for (std::size_t i = 1; i < lines.size(); ++i) {
      if (!field_of(lines[i], 2).empty()) rows.push_back(lines[i]);
    }
    return rows;
  }
  // Field `n` of an alarm row (Date;Time;Probe;Kind;...), none of them quoted.
  static std::string field_of(const std::string& line, int n) {
    std::size_t at = 0;
    for (int field = 0; field < n; ++field) {
      at = line.find(';', at);
      if (at == std::string::npos) return {};
      ++at;
    }
    return line.substr(at, line.find(';', at) - at);
  }
  // The kind column of each row after the header.
  static std::vector<std::string> kinds_of(const std::filesystem::path& path) {
    std::vector<std::string> kinds;
    const auto lines = lines_of(path);
    for (std::size_t i = 1; i < lines.size(); ++i) kinds.push_back(field_of(lines[i], 3));
    return kinds;
  }

  // Today's data file with `rows` samples a minute apart, S2 stored as a
  // high alarm.
  void write_day(const std::filesystem::path& folder, int rows) const {
    DailyStorage storage(folder);
    for (int n = 0; n < rows; ++n) {
      Sample s;
      s.timestamp = now_ - std::chrono::seconds(60 * (rows - n));
      s.origin = make_origin("KALDO8", "/dev/ttyUSB3");
      s.readings = eight_readings(std::vector<double>(8, 20.0 + n));
      s.status.fill(ProbeStatus::ok);
      s.status[1] = ProbeStatus::alarm_high;
      storage.write_sample(s);
    }
  }

  // A file where a folder is expected: everything below it fails.
  std::filesystem::path blocker(const std::string& name = "blocked") const {
    const auto path = dir_.path() / name;
    write_bytes(path, "x");
    return path;
  }

  TempDir dir_;
  std::filesystem::path data_ = dir_.path() / "data";
  AppSettings settings_;
  RecordingView view_;
  double mono_ = 1000.0;
  LocalTime now_ = make_local(2026, 3, 14, 12, 0, 0);
  bool settings_fail_ = false;
  std::vector<AppSettings> saved_;
  // Who the audit trail names, and what a save sees first (the trail, say).
  std::string account_ = "tester";
  std::function<void(const AppSettings&)> on_save_;
  // The settings file whose time the start compares with the trail; none.
  std::filesystem::path settings_path_;
};

}  // namespace kaldo::testing
