// The publisher against a real Mosquitto on 127.0.0.1: what a subscriber
// receives, byte for byte against the day files, through outages, restarts
// and faults.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <thread>

#include "child_process.h"
#include "mqtt/forward_position.h"
#include "publisher_fixture.h"

namespace kaldo::testing {
namespace {

using mqtt::MqttPublisher;
using mqtt::PublisherStatus;
using State = PublisherStatus::State;
using ::testing::HasSubstr;

constexpr const char* EVENT_DESCRIPTION_JSON = "\"Zdarzenie \\\"próbne\\\" S3\"";

// Waits until the status is `state`; the last one seen otherwise.
PublisherStatus wait_state(const MqttPublisher& p, State state, double seconds = 20) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (p.status().state != state && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  return p.status();
}

std::vector<std::string> payloads(const std::vector<Received>& got) {
  std::vector<std::string> out;
  for (const auto& r : got) out.push_back(r.payload);
  return out;
}

using BrokerPublish = BrokerTest;

TEST_F(BrokerPublish, LiveRowsAndEventsAreTheDayFilesLinesWithRetainedStateAndAvailability) {
  Subscriber sub(broker_->port(), base() + "/#");
  {
    MqttPublisher p(options());
    ASSERT_TRUE(p.wait_caught_up(20)) << p.status().error;
    for (int n = 0; n < 4; ++n) write_row(&p, n, 20.0 + n * 0.25 - 30.0 * (n == 3));
    // A kind this version has never heard of goes out as it stands.
    write_event(&p, 3, "ZDARZENIE_NOWE");
    write_row(&p, 4, -5.125);
    ASSERT_TRUE(p.wait_caught_up(20));
    ASSERT_TRUE(sub.wait_for(base() + "/reading", 5));
    ASSERT_TRUE(sub.wait_for(base() + "/event", 1));

    std::vector<std::string> want;
    for (const auto& line : file_lines(DailyStorage::DayFile::data))
      want.push_back(expected_reading(line, false));
    EXPECT_EQ(payloads(sub.on(base() + "/reading")), want);
    const auto alarm_lines = file_lines(DailyStorage::DayFile::alarms);
    ASSERT_EQ(alarm_lines.size(), 1u);
    EXPECT_EQ(
        payloads(sub.on(base() + "/event")),
        std::vector<std::string>{expected_event(alarm_lines[0], false, EVENT_DESCRIPTION_JSON)});
    EXPECT_EQ(sub.on(base() + "/availability").front().payload, "online");
  }
  // Closed in order: offline, retained.
  ASSERT_TRUE(sub.wait_for(base() + "/availability", 2));
  EXPECT_EQ(sub.on(base() + "/availability").back().payload, "offline");

  // A receiver that comes later finds each probe's last state and the
  // availability retained.
  Subscriber late(broker_->port(), base() + "/#", "late-reader");
  ASSERT_TRUE(late.wait_for(base() + "/probe/8", 1));
  ASSERT_TRUE(late.wait_for(base() + "/availability", 1));
  const auto probe8 = late.on(base() + "/probe/8").front();
  EXPECT_TRUE(probe8.retained);
  const auto state = nlohmann::json::parse(probe8.payload);
  EXPECT_EQ(state["probe"], "S8");
  // As the file has it.
  EXPECT_EQ(number_of(split(file_lines(DailyStorage::DayFile::data).back())[32]),
            state["temperature"].dump());
  EXPECT_EQ(state["status"], "OK");
  EXPECT_TRUE(late.on(base() + "/availability").front().retained);
  EXPECT_EQ(late.on(base() + "/availability").front().payload, "offline");
}

// After a broker outage, and across a logger restart in the middle of one,
// every row and event written meanwhile arrives once, in order, as replay.
TEST_F(BrokerPublish, AnOutageIsReplayedInOrderExactlyOnceAcrossARestart) {
  auto sub = std::make_unique<Subscriber>(broker_->port(), base() + "/#");
  auto p = std::make_unique<MqttPublisher>(options());
  ASSERT_TRUE(p->wait_caught_up(20));
  write_row(p.get(), 0, 1.0);
  ASSERT_TRUE(p->wait_caught_up(20));
  ASSERT_TRUE(sub->wait_for(base() + "/reading", 1));

  sub.reset();
  broker_->stop();
  for (int n = 1; n <= 60; ++n) write_row(p.get(), n, n * 0.5);
  write_event(p.get(), 60, "ALARM_GORNY");
  EXPECT_EQ(wait_state(*p, State::connecting).state, State::connecting);
  // The logger restarts while the broker is still away.
  p.reset();
  p = std::make_unique<MqttPublisher>(options());
  for (int n = 61; n <= 120; ++n) write_row(p.get(), n, n * 0.5);
  // Its first try fails too, and says why.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (p->status().error.empty() && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(p->status().error.empty());

  broker_->start();
  // The broker lost its sessions (no persistence): a receiver subscribed
  // before the logger is back gets everything that follows.
  sub = std::make_unique<Subscriber>(broker_->port(), base() + "/#");
  ASSERT_TRUE(p->wait_caught_up(30)) << p->status().error;
  ASSERT_TRUE(sub->wait_for(base() + "/reading", 120));
  write_row(p.get(), 121, 9.0);
  ASSERT_TRUE(sub->wait_for(base() + "/reading", 121));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // anything doubled would be here

  const auto lines = file_lines(DailyStorage::DayFile::data);
  ASSERT_EQ(lines.size(), 122u);
  std::vector<std::string> want;
  for (std::size_t i = 1; i < lines.size(); ++i)
    want.push_back(expected_reading(lines[i], i <= 120));
  EXPECT_EQ(payloads(sub->on(base() + "/reading")), want);
  const auto alarm_lines = file_lines(DailyStorage::DayFile::alarms);
  EXPECT_EQ(payloads(sub->on(base() + "/event")),
            std::vector<std::string>{expected_event(alarm_lines[0], true, EVENT_DESCRIPTION_JSON)});
  EXPECT_EQ(p->status().state, State::connected);
  EXPECT_EQ(p->status().error, "");
}

// A broker killed outright (no orderly end): the rows of the cut and after
// it arrive when it is back, and the status says what happened meanwhile.
TEST_F(BrokerPublish, ABrokerKilledWhileLoggingLosesNothing) {
  MqttPublisher p(options());
  ASSERT_TRUE(p.wait_caught_up(20));
  broker_->stop(SIGKILL);
  for (int n = 0; n < 10; ++n) write_row(&p, n, 3.0);
  const auto cut = wait_state(p, State::connecting);
  EXPECT_FALSE(cut.error.empty());
  broker_->start();
  Subscriber sub(broker_->port(), base() + "/#");
  ASSERT_TRUE(p.wait_caught_up(30));
  ASSERT_TRUE(sub.wait_for(base() + "/reading", 10));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(sub.on(base() + "/reading").size(), 10u);
}

TEST_F(BrokerPublish, TheLastWillSaysOfflineWhenTheLoggerIsKilled) {
  Subscriber sub(broker_->port(), base() + "/availability");
  ChildProcess child(beside_this_program("kaldo8_mqtt_child"),
                     {std::to_string(broker_->port()), site_, data_.string(),
                      (dir_.path() / "position.json").string(), "1"});
  EXPECT_EQ(child.ask("row 4.5"), "ok");
  EXPECT_EQ(child.ask("sync"), "caught-up");
  ASSERT_TRUE(sub.wait_for(base() + "/availability", 1));
  EXPECT_EQ(sub.on().back().payload, "online");
  child.kill();
  // The broker sends the will once 1.5 keep-alive periods pass in silence.
  ASSERT_TRUE(sub.wait_for(base() + "/availability", 2));
  EXPECT_EQ(sub.on().back().payload, "offline");
}

// After a crash (kill -9) the next start sends what was not acknowledged
// and nothing that was.
TEST_F(BrokerPublish, ARestartAfterAKillSendsOnlyWhatWasNotAcknowledged) {
  Subscriber sub(broker_->port(), base() + "/reading");
  {
    ChildProcess child(beside_this_program("kaldo8_mqtt_child"),
                       {std::to_string(broker_->port()), site_, data_.string(),
                        (dir_.path() / "position.json").string(), "5"});
    EXPECT_EQ(child.ask("sync"), "caught-up");
    for (int n = 0; n < 5; ++n) EXPECT_EQ(child.ask("row " + std::to_string(n)), "ok");
    EXPECT_EQ(child.ask("sync"), "caught-up");
    child.kill();
  }
  // Written while no logger ran (the one that follows takes them from the file).
  for (int n = 5; n < 8; ++n) write_row(nullptr, 100 + n, n);
  storage_->close();
  MqttPublisher p(options());
  ASSERT_TRUE(p.wait_caught_up(20));
  ASSERT_TRUE(sub.wait_for(base() + "/reading", 8));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const auto got = sub.on();
  ASSERT_EQ(got.size(), 8u);
  for (std::size_t i = 0; i < got.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(nlohmann::json::parse(got[i].payload)["replay"], i >= 5);
  }
}

struct ConnectFault {
  const char* name;
  std::function<void(mqtt::PublisherOptions&, const TestBroker&)> change;
  const char* reason;  // part of the status's error
};

class BrokerFaults : public BrokerTest, public ::testing::WithParamInterface<ConnectFault> {};

// Refused connections: nothing published, the reason in the status, and
// the password nowhere in it.
TEST_P(BrokerFaults, AreReportedWithTheReason) {
  auto o = options();
  GetParam().change(o, *broker_);
  const std::string password = o.password ? o.password().value_or("") : "";
  MqttPublisher p(o);
  write_row(&p, 0, 1.0);
  PublisherStatus s = p.status();
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (s.error.empty() && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    s = p.status();
  }
  EXPECT_THAT(s.error, HasSubstr(GetParam().reason));
  EXPECT_NE(s.state, State::connected);
  if (!password.empty()) {
    EXPECT_THAT(s.error, ::testing::Not(HasSubstr(password)));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BrokerFaults,
    ::testing::Values(ConnectFault{"WrongPassword",
                                   [](auto& o, const auto&) {
                                     o.password = [] {
                                       return std::optional<std::string>("wrong-pw");
                                     };
                                   },
                                   "CONNACK return code: not authorized"},
                      ConnectFault{"WrongPasswordMqtt5",
                                   [](auto& o, const auto&) {
                                     o.mqtt.protocol = 5;
                                     o.password = [] {
                                       return std::optional<std::string>("wrong-pw");
                                     };
                                   },
                                   "CONNACK return code: Not authorized"},
                      ConnectFault{"CertificateOfAnotherCa",
                                   [](auto& o, const auto& b) {
                                     o.mqtt.tls = true;
                                     o.mqtt.port = b.tls_port();
                                     o.mqtt.ca_file = b.other_ca_file().string();
                                   },
                                   "TLS"},
                      ConnectFault{"NoClientCertificateWhereOneIsAskedFor",
                                   [](auto& o, const auto& b) {
                                     o.mqtt.tls = true;
                                     o.mqtt.port = b.mtls_port();
                                     o.mqtt.ca_file = b.ca_file().string();
                                   },
                                   // TLS 1.3 refuses it after the handshake: the socket closes.
                                   "connect"},
                      ConnectFault{"NoBrokerThere",
                                   [](auto& o, const auto&) { o.mqtt.port = free_port(); }, "TCP"},
                      ConnectFault{"WildcardInThePrefix",
                                   [](auto& o, const auto&) { o.mqtt.topic_prefix = "kaldo8/#"; },
                                   "the topic prefix holds a wildcard"},
                      ConnectFault{"SpaceInThePrefix",
                                   [](auto& o, const auto&) { o.mqtt.topic_prefix = "kaldo 8"; },
                                   "the topic prefix holds a space"},
                      ConnectFault{"PlusInTheSite", [](auto& o, const auto&) { o.site = "a+b"; },
                                   "the site name holds a wildcard"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BrokerPublish, TlsWithTheBrokersCaAndMqtt5Publishes) {
  Subscriber sub(broker_->port(), base() + "/reading");
  auto o = options();
  o.mqtt.tls = true;
  o.mqtt.port = broker_->tls_port();
  o.mqtt.ca_file = broker_->ca_file().string();
  o.mqtt.protocol = 5;
  MqttPublisher p(o);
  ASSERT_TRUE(p.wait_caught_up(20)) << p.status().error;
  write_row(&p, 0, 7.25);
  ASSERT_TRUE(sub.wait_for(base() + "/reading", 1));
  EXPECT_EQ(sub.on().front().payload,
            expected_reading(file_lines(DailyStorage::DayFile::data).front(), false));
}

TEST_F(BrokerPublish, AClientCertificateOpensTheListenerThatAsksForOne) {
  Subscriber sub(broker_->port(), base() + "/reading");
  auto o = options();
  o.mqtt.tls = true;
  o.mqtt.port = broker_->mtls_port();
  o.mqtt.ca_file = broker_->ca_file().string();
  o.mqtt.client_cert = broker_->client_cert().string();
  o.mqtt.client_key = broker_->client_key().string();
  MqttPublisher p(o);
  ASSERT_TRUE(p.wait_caught_up(20)) << p.status().error;
  write_row(&p, 0, 5.5);
  ASSERT_TRUE(sub.wait_for(base() + "/reading", 1));
}

// A server that takes the connection and drops it at once, again and again:
// the publisher keeps trying, never crashes and closes promptly.
TEST_F(BrokerPublish, ABrokerThatAcceptsAndDropsIsAFailureNotACrash) {
  const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  socklen_t len = sizeof a;
  ::getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len);
  ::listen(listener, 8);
  std::atomic<bool> done{false};
  std::atomic<int> accepted{0};
  std::thread dropper([&] {
    while (!done) {
      const int c = ::accept(listener, nullptr, nullptr);
      if (c < 0) break;
      ++accepted;
      ::close(c);
    }
  });
  {
    auto o = options();
    o.mqtt.port = ntohs(a.sin_port);
    MqttPublisher p(o);
    write_row(&p, 0, 1.0);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while ((accepted < 2 || p.status().error.empty()) && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_GE(accepted.load(), 2);
    EXPECT_FALSE(p.status().error.empty());
    EXPECT_EQ(p.status().state, State::connecting);
  }
  done = true;
  ::shutdown(listener, SHUT_RDWR);
  ::close(listener);
  dropper.join();
}

// A position that cannot be saved stops nothing: the rows still go out and
// the status says why a restart would send them again.
TEST_F(BrokerPublish, APositionThatCannotBeSavedIsReportedAndPublishingGoesOn) {
  Subscriber sub(broker_->port(), base() + "/reading");
  auto o = options();
  std::ofstream(dir_.path() / "not-a-folder") << "x";
  o.position_file = dir_.path() / "not-a-folder" / "position.json";
  MqttPublisher p(o);
  write_row(&p, 0, 1.0);
  ASSERT_TRUE(sub.wait_for(base() + "/reading", 1));
  EXPECT_THAT(p.status().error, HasSubstr("position not saved"));
}

// The session moves to another data folder: its first row there, written
// before the publisher hears of the folder, still goes out.
TEST_F(BrokerPublish, AnotherDataFolderLosesNotItsFirstRow) {
  Subscriber sub(broker_->port(), base() + "/reading");
  MqttPublisher p(options());
  write_row(&p, 0, 1.0);
  ASSERT_TRUE(sub.wait_for(base() + "/reading", 1));
  storage_->close();
  storage_ = std::make_unique<DailyStorage>(dir_.path() / "elsewhere");
  write_row(&p, 1, 2.0);
  write_row(&p, 2, 3.0);
  ASSERT_TRUE(sub.wait_for(base() + "/reading", 3));
  ASSERT_TRUE(p.wait_caught_up(20));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const auto got = sub.on();
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(nlohmann::json::parse(got[1].payload)["probes"][0]["temperature"], 2.0);
  EXPECT_EQ(nlohmann::json::parse(got[2].payload)["probes"][0]["temperature"], 3.0);
}

// Home Assistant's discovery: one retained sensor per probe in use, on the
// probe's own retained topic, unavailable with the logger.
TEST_F(BrokerPublish, DiscoveryAnnouncesEachProbeInUseOnce) {
  Subscriber sub(broker_->port(), "homeassistant/sensor/kaldo8_" + site_ + "_logger1/+/config",
                 "ha-reader");
  auto o = options();
  o.mqtt.ha_discovery = true;
  MqttPublisher p(o);
  ASSERT_TRUE(p.wait_caught_up(20));
  auto row =
      sample_of(start_, "KALDO8", "/dev/ttyUSB0", {1.0, std::nullopt, 3.0, 4.0, 5.0, 6.0, 7.0, 8.0},
                {true, false, true, true, true, true, true, true}, std::vector<bool>(8, true),
                {"OK", "BRAK SONDY", "OK", "OK", "OK", "OK", "OK", "OK"});
  for (int n = 0; n < 2; ++n) {
    row.timestamp = start_ + std::chrono::seconds(5 * n);
    storage_->write_sample(row);
    p.row_written(row, *storage_->current_data_path);
    ASSERT_TRUE(p.wait_caught_up(20));
  }
  ASSERT_TRUE(sub.wait_for("homeassistant/sensor/kaldo8_" + site_ + "_logger1/s8/config", 1));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const auto got = sub.on();
  ASSERT_EQ(got.size(), 7u);  // S2 is not in use
  // Kept for Home Assistant starting later.
  Subscriber late(broker_->port(), "homeassistant/sensor/kaldo8_" + site_ + "_logger1/+/config",
                  "ha-late");
  ASSERT_TRUE(late.wait_for("homeassistant/sensor/kaldo8_" + site_ + "_logger1/s8/config", 1));
  for (const auto& m : late.on()) EXPECT_TRUE(m.retained) << m.topic;
  for (const auto& m : got) {
    SCOPED_TRACE(m.topic);
    EXPECT_EQ(m.topic.find("/s2/"), std::string::npos);
    const auto j = nlohmann::json::parse(m.payload);
    EXPECT_EQ(j["availability_topic"], base() + "/availability");
  }
}

// A full disk under the position file (tests/mqtt/full_disk_test.sh makes
// one): the rows still go out, the status says why, and once there is room
// the position is saved again and the error goes.
TEST_F(BrokerPublish, AFullDiskForThePositionIsReportedAndNothingIsLost) {
  const auto full = get_env("KALDO_MQTT_FULL_DIR");
  const auto filler = get_env("KALDO_MQTT_FULL_FILLER");
  if (!full || !filler) GTEST_SKIP() << "run by full_disk_test.sh on a full file system";
  Subscriber sub(broker_->port(), base() + "/reading");
  auto o = options();
  o.position_file = std::filesystem::path(*full) / "mqtt_position.json";
  MqttPublisher p(o);
  for (int n = 0; n < 3; ++n) write_row(&p, n, n);
  ASSERT_TRUE(sub.wait_for(base() + "/reading", 3));
  ASSERT_TRUE(p.wait_caught_up(20));
  EXPECT_THAT(p.status().error, HasSubstr("No space left on device"));
  std::filesystem::remove(*filler);
  write_row(&p, 3, 3.0);
  ASSERT_TRUE(sub.wait_for(base() + "/reading", 4));
  ASSERT_TRUE(p.wait_caught_up(20));
  EXPECT_EQ(p.status().error, "");
  const auto saved = mqtt::load_position(o.position_file);
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->data_rows, 4);
}

}  // namespace
}  // namespace kaldo::testing
