// The publisher as the window runs it: a listener of a real session that
// logs an instrument (events through the test's hands), to a real broker.
// What the session writes, rows and alarm rows, is what arrives.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "common/file_error.h"
#include "logger/logger_session.h"
#include "publisher_fixture.h"
#include "readings.h"
#include "session_access.h"

namespace kaldo::testing {
namespace {

using SessionToBroker = BrokerTest;

TEST_F(SessionToBroker, EveryRowAndAlarmTheSessionWritesArrivesInOrder) {
  Subscriber sub(broker_->port(), base() + "/#");
  LocalTime now = std::chrono::floor<std::chrono::seconds>(local_now());
  double mono = 1000;
  AppSettings settings;
  settings.data_dir = path_to_utf8(data_);
  settings.language = "EN";
  settings.alarms[2] = AlarmSetting{false, 0.0, true, 30.0};
  SessionOptions so;
  so.clock.monotonic = [&] { return mono; };
  so.clock.local_now = [&] { return now; };
  so.save_settings = [](const AppSettings&) {};
  so.acquisition = false;
  LoggerSession session(settings, so);
  mqtt::MqttPublisher publisher(options());
  ASSERT_TRUE(publisher.wait_caught_up(20)) << publisher.status().error;
  session.add_listener(publisher);
  session.start();
  auto info = std::make_shared<DeviceInfo>();
  info->model = "KALDO8";
  info->port = "/dev/ttyUSB3";
  info->temp_count = 8;
  SessionTestAccess::feed(session, Connected{info});
  // S3 crosses its high threshold at the third row and comes back at the fifth.
  const double s3[] = {25.0, 28.0, 31.5, 32.0, 29.0, 28.0};
  for (const double t : s3) {
    StateSnapshot snap;
    snap.timestamp = now;
    snap.readings = eight_readings({20, 21, t, 23, 24, 25, 26, 27});
    snap.device = info;
    SessionTestAccess::feed(session, Sampled{snap});
    now += std::chrono::seconds(5);
    mono += 5;
  }
  ASSERT_TRUE(publisher.wait_caught_up(20));
  ASSERT_TRUE(sub.wait_for(base() + "/reading", 6));
  // Every row of the alarm file so far: the program's start, S3's alarm and its end.
  const auto alarm_lines = file_lines(DailyStorage::DayFile::alarms);
  ASSERT_EQ(alarm_lines.size(), 3u);
  ASSERT_TRUE(sub.wait_for(base() + "/event", alarm_lines.size()));
  session.shutdown();
  session.remove_listener(publisher);

  std::vector<std::string> want;
  for (const auto& line : file_lines(DailyStorage::DayFile::data))
    want.push_back(expected_reading(line, false));
  std::vector<std::string> got;
  for (const auto& r : sub.on(base() + "/reading")) got.push_back(r.payload);
  EXPECT_EQ(got, want);
  std::vector<std::string> kinds;
  for (const auto& r : sub.on(base() + "/event"))
    kinds.push_back(nlohmann::json::parse(r.payload)["type"]);
  ASSERT_GE(kinds.size(), alarm_lines.size());
  for (std::size_t i = 0; i < alarm_lines.size(); ++i)
    EXPECT_EQ(kinds[i], split(alarm_lines[i])[3]) << i;
  const auto s3_state = nlohmann::json::parse(sub.on(base() + "/probe/3").back().payload);
  EXPECT_EQ(s3_state["temperature"], 28.0);
  EXPECT_EQ(s3_state["status"], "OK");
}

}  // namespace
}  // namespace kaldo::testing
