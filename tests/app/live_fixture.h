// A window whose settings point at a data folder of the test's own, with
// helpers that play the acquisition thread's events into its queue.
#pragma once

#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app_fixture.h"
#include "session_access.h"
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
    s.readings = eight_readings({20, 21, 22, 23, 24, 25, 26, 27});
    s.device = kaldo();
    return s;
  }

  static void put(MainWindow& w, Event event) {
    SessionTestAccess::queue(w.session()).put(std::move(event));
  }
  static void connect(MainWindow& w) {
    put(w, Connected{kaldo()});
    w.session().pump();
  }
  static void feed(MainWindow& w, const StateSnapshot& s) {
    put(w, Sampled{s});
    w.session().pump();
  }

  std::filesystem::path day_file(LocalTime when = local_now(),
                                 DailyStorage::DayFile which = DailyStorage::DayFile::data) const {
    return data_ / DailyStorage::day_file_name("KALDO8", local_date(when), which);
  }

  static std::vector<std::string> lines_of(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  static std::vector<std::string> probe_texts(const MainWindow& w, int column) {
    std::vector<std::string> out;
    for (int i = 0; i < MAX_PROBES; ++i) out.push_back(text(table(w)->topLevelItem(i), column));
    return out;
  }

  // Today's data file with `rows` samples a minute apart, S2 stored as a
  // high alarm.
  static void write_day(const std::filesystem::path& folder, int rows) {
    DailyStorage storage(folder);
    for (int n = 0; n < rows; ++n) {
      Sample s;
      s.timestamp = local_now() - std::chrono::seconds(60 * (rows - n));
      s.origin = make_origin("KALDO8", "/dev/ttyUSB3");
      s.readings = eight_readings(std::vector<double>(8, 20.0 + n));
      s.status.fill(ProbeStatus::ok);
      s.status[1] = ProbeStatus::alarm_high;
      storage.write_sample(s);
    }
  }

  std::filesystem::path data_;
  AppSettings configured_;
};

}  // namespace kaldo::testing
