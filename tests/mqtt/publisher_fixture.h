// A broker of the run's own, a data folder and a publisher's options, and
// what a received message should be, built from the day file's own line.
#pragma once

#include <gtest/gtest.h>
#include <time.h>

#include <algorithm>
#include <fstream>
#include <iomanip>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "mqtt/mqtt_publisher.h"
#include "samples.h"
#include "storage/daily_storage.h"
#include "test_broker.h"
#include "test_env.h"

namespace kaldo::testing {

class BrokerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    broker_dir_ = make_temp_dir("kaldo_broker_");
    broker_ = new TestBroker(broker_dir_);
    broker_->start();
  }
  static void TearDownTestSuite() {
    delete broker_;
    broker_ = nullptr;
    std::error_code ec;
    std::filesystem::remove_all(broker_dir_, ec);
  }
  void SetUp() override {
    broker_->start();  // after a test that stopped it
    site_ = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::replace(site_.begin(), site_.end(), '/', '_');
    data_ = dir_.path() / "data";
    storage_ = std::make_unique<DailyStorage>(data_);
  }

  mqtt::PublisherOptions options() const {
    mqtt::PublisherOptions o;
    o.mqtt.enabled = true;
    o.mqtt.host = "127.0.0.1";
    o.mqtt.port = broker_->port();
    o.mqtt.user = TestBroker::LOGGER_USER;
    o.mqtt.logger_name = TestBroker::LOGGER_USER;
    o.site = site_;
    o.data_dir = data_;
    o.position_file = dir_.path() / "position.json";
    o.password = [] { return std::optional<std::string>(TestBroker::LOGGER_PASSWORD); };
    o.retry_first = 0.05;
    o.retry_last = 0.3;
    return o;
  }
  std::string base() const { return "kaldo8/" + site_ + "/" + TestBroker::LOGGER_USER; }

  // A row of today at second `n` past `start_`, into the day file, and the
  // publisher told as the session tells it.
  Sample write_row(mqtt::MqttPublisher* p, int n, double temperature) {
    const Sample row = flat_sample(start_ + std::chrono::seconds(5 * n), temperature);
    storage_->write_sample(row);
    if (p) p->row_written(row, *storage_->current_data_path);
    return row;
  }
  void write_event(mqtt::MqttPublisher* p, int n, const std::string& kind) {
    storage_->write_alarm_event(start_ + std::chrono::seconds(5 * n) + std::chrono::seconds(0), 2,
                                kind, 31.5, std::nullopt, "Zdarzenie \"próbne\" S3");
    if (p) p->state_changed({});
  }

  // The day file's lines after its header.
  std::vector<std::string> file_lines(DailyStorage::DayFile which) const {
    std::ifstream in(storage_->day_file_path(local_date(start_), which), std::ios::binary);
    std::vector<std::string> lines;
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
  }

  static inline TestBroker* broker_ = nullptr;
  static inline std::filesystem::path broker_dir_;
  TempDir dir_{"kaldo_mqtt_"};
  std::filesystem::path data_;
  std::unique_ptr<DailyStorage> storage_;
  std::string site_;
  // Today, early enough that no row of a test reaches tomorrow.
  LocalTime start_ = std::chrono::floor<std::chrono::days>(local_now()) + std::chrono::hours(1);
};

// Fields of one line of a day file (no field of these tests is quoted).
inline std::vector<std::string> split(const std::string& line) {
  std::vector<std::string> out;
  std::stringstream s(line);
  std::string f;
  while (std::getline(s, f, ';')) out.push_back(f);
  if (!line.empty() && line.back() == ';') out.emplace_back();
  return out;
}

// "+01:00" for a date and time as the files hold them, from the C library.
inline std::string utc_offset(const std::string& date, const std::string& time) {
  std::tm tm{};
  std::istringstream(date + " " + time) >> std::get_time(&tm, "%Y-%m-%d %H:%M:%S");
  tm.tm_isdst = -1;
  const time_t t = mktime(&tm);
  char buf[8];
  strftime(buf, sizeof buf, "%z", localtime_r(&t, &tm));
  std::string z = buf;
  return z.substr(0, 3) + ":" + z.substr(3);
}

inline std::string number_of(const std::string& field) {
  if (field.empty()) return "null";
  std::string n = field;
  for (char& c : n)
    if (c == ',') c = '.';
  return n;
}

// The reading message a data-file line must give.
inline std::string expected_reading(const std::string& line, bool replay) {
  const auto f = split(line);
  std::string out = "{\"time\":\"" + f[0] + "T" + f[1] + utc_offset(f[0], f[1]) +
                    "\",\"replay\":" + (replay ? "true" : "false") + ",\"model\":\"" + f[2] +
                    "\",\"probes\":[";
  for (int p = 0; p < 8; ++p) {
    const auto at = [&](int k) { return f[static_cast<std::size_t>(4 + 4 * p + k)]; };
    if (p > 0) out += ",";
    out += "{\"probe\":\"S" + std::to_string(p + 1) + "\",\"temperature\":" + number_of(at(0)) +
           ",\"present\":" + (at(1) == "1" ? "true" : "false") +
           ",\"valid\":" + (at(2) == "1" ? "true" : "false") + ",\"status\":\"" + at(3) + "\"}";
  }
  return out + "]}";
}

// The event message an alarm-file line must give (descriptions here hold
// quotes, which the file doubles inside quotes and JSON escapes).
inline std::string expected_event(const std::string& line, bool replay,
                                  const std::string& description_json) {
  const auto f = split(line);
  return "{\"time\":\"" + f[0] + "T" + f[1] + utc_offset(f[0], f[1]) +
         "\",\"replay\":" + (replay ? "true" : "false") + ",\"probe\":\"" + f[2] +
         "\",\"type\":\"" + f[3] + "\",\"temperature\":" + number_of(f[4]) +
         ",\"threshold\":" + number_of(f[5]) + ",\"description\":" + description_json + "}";
}

}  // namespace kaldo::testing
