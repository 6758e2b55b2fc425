// A window whose settings point at a data folder of the test's own, with
// helpers that play the acquisition thread's events into its queue.
#pragma once

#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app_fixture.h"
#include "storage/daily_storage.h"

namespace kaldo::testing {

class LiveTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    data_ = root_ / "data";
    configured_ = AppSettings::defaults();
    configured_.data_dir = data_.string();
    configured_.language = "EN";
  }

  std::unique_ptr<MainWindow> open_window() {
    save_settings(configured_);
    return make_window();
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

  // All eight probes present and valid at 20.00 to 27.00 °C.
  static StateSnapshot reading(LocalTime when = local_now()) {
    StateSnapshot s;
    s.timestamp = when;
    for (int i = 0; i < MAX_PROBES; ++i) s.temperatures.push_back(20.0 + i);
    s.present.assign(MAX_PROBES, true);
    s.valid.assign(MAX_PROBES, true);
    s.device = kaldo();
    return s;
  }

  static void put(MainWindow& w, std::string kind, EventPayload payload = {}) {
    w.queue->put({std::move(kind), std::move(payload)});
  }
  static void connect(MainWindow& w) {
    put(w, "connected", kaldo());
    w._process_queue();
  }
  static void feed(MainWindow& w, const StateSnapshot& s) {
    put(w, "sample", s);
    w._process_queue();
  }

  std::filesystem::path day_file(LocalTime when = local_now(), const char* kind = "") const {
    return data_ / (std::string("KALDO8_") + kind + format_date(local_date(when)) + ".csv");
  }

  static std::vector<std::string> lines_of(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  // Entries of the event list, newest first: (probe, text, tag).
  static std::vector<std::vector<std::string>> entries(const MainWindow& w) {
    std::vector<std::vector<std::string>> out;
    for (int i = 0; i < w.events->topLevelItemCount(); ++i) {
      const QTreeWidgetItem* row = w.events->topLevelItem(i);
      out.push_back({text(row, 1), text(row, 2), tag(row)});
    }
    return out;
  }

  static std::vector<std::string> probe_texts(const MainWindow& w, int column) {
    std::vector<std::string> out;
    for (int i = 0; i < MAX_PROBES; ++i) out.push_back(text(w.table->topLevelItem(i), column));
    return out;
  }

  // Today's data file with `rows` samples a minute apart, S2 stored as a
  // high alarm.
  static void write_day(const std::filesystem::path& folder, int rows) {
    DailyStorage storage(folder);
    for (int n = 0; n < rows; ++n) {
      Sample s;
      s.timestamp = local_now() - std::chrono::seconds(60 * (rows - n));
      s.model = "KALDO8";
      s.port = "/dev/ttyUSB3";
      s.temperatures.assign(8, 20.0 + n);
      s.present.assign(8, true);
      s.valid.assign(8, true);
      s.alarm_status.assign(8, STATUS_OK);
      s.alarm_status[1] = STATUS_ALARM_HIGH;
      storage.write_sample(s);
    }
  }

  // A file where a folder is expected: everything below it fails.
  std::filesystem::path blocker(const std::string& name = "blocked") {
    std::filesystem::create_directories(root_);
    const auto path = root_ / name;
    std::ofstream(path) << "x";
    return path;
  }

  std::filesystem::path data_;
  AppSettings configured_;
};

}  // namespace kaldo::testing
