// Fifty publishers, each with its own day files, to one broker: every row of
// every logger arrives once and in order. Rows are 5 s apart in the files;
// they are written every 50 ms (KALDO_MQTT_SCALE_PACE_MS sets the pace, 5000
// for real time) for 120 rows (KALDO_MQTT_SCALE_ROWS). The broker's and the
// publishers' CPU time and memory are printed, never checked.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <thread>

#include "mqtt/mqtt_publisher.h"
#include "publisher_fixture.h"

namespace kaldo::testing {
namespace {

int env_int(const char* name, int fallback) {
  const auto v = get_env(name);
  return v ? std::stoi(*v) : fallback;
}

// CPU seconds and resident kilobytes of a process, from /proc.
struct Usage {
  double cpu = 0;
  long rss_kb = 0;
};
Usage usage_of(pid_t pid) {
  Usage u;
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), {});
  const auto fields = text.substr(text.rfind(')') + 2);
  std::istringstream in(fields);
  std::vector<std::string> f;
  for (std::string s; in >> s;) f.push_back(s);
  if (f.size() > 13) u.cpu = (std::stod(f[11]) + std::stod(f[12])) / sysconf(_SC_CLK_TCK);
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.starts_with("VmRSS:")) u.rss_kb = std::stol(line.substr(6));
  return u;
}

using Scale = BrokerTest;

TEST_F(Scale, FiftyLoggersLoseNothingAndSendNothingTwice) {
  constexpr int LOGGERS = 50;
  const int rows = env_int("KALDO_MQTT_SCALE_ROWS", 120);
  const int pace_ms = env_int("KALDO_MQTT_SCALE_PACE_MS", 50);
  // The day files sync every row: in memory where that is at hand.
  std::error_code ec;
  TempDir root(std::filesystem::is_directory("/dev/shm", ec) ? "/dev/shm/kaldo_scale_"
                                                             : "kaldo_scale_");
  Subscriber sub(broker_->port(), "kaldo8/+/" + std::string(TestBroker::LOGGER_USER) + "/reading",
                 "scale-reader");
  struct Logger {
    std::unique_ptr<DailyStorage> storage;
    std::unique_ptr<mqtt::MqttPublisher> publisher;
  };
  const Usage broker_before = usage_of(broker_->pid());
  const Usage self_before = usage_of(::getpid());
  std::vector<Logger> loggers(LOGGERS);
  for (int i = 0; i < LOGGERS; ++i) {
    auto o = options();
    o.site = "scale" + std::to_string(i);
    o.data_dir = root.path() / o.site;
    o.position_file = root.path() / (o.site + ".json");
    loggers[i].storage = std::make_unique<DailyStorage>(o.data_dir);
    loggers[i].publisher = std::make_unique<mqtt::MqttPublisher>(o);
  }
  for (auto& l : loggers) ASSERT_TRUE(l.publisher->wait_caught_up(30));
  for (int r = 0; r < rows; ++r) {
    for (int i = 0; i < LOGGERS; ++i) {
      const Sample row = flat_sample(start_ + std::chrono::seconds(5 * r), i + r * 0.01);
      loggers[i].storage->write_sample(row);
      loggers[i].publisher->row_written(row, *loggers[i].storage->current_data_path);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(pace_ms));
  }
  for (auto& l : loggers) EXPECT_TRUE(l.publisher->wait_caught_up(60));
  const auto all_arrived = [&] {
    return sub.on().size() >= static_cast<std::size_t>(LOGGERS * rows);
  };
  for (int i = 0; i < 200 && !all_arrived(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // anything doubled would be here
  const Usage broker_after = usage_of(broker_->pid());
  const Usage self_after = usage_of(::getpid());

  std::map<std::string, std::vector<std::string>> times;
  for (const auto& m : sub.on()) {
    const auto site = m.topic.substr(7, m.topic.find('/', 7) - 7);
    times[site].push_back(nlohmann::json::parse(m.payload)["time"]);
  }
  ASSERT_EQ(times.size(), static_cast<std::size_t>(LOGGERS));
  for (const auto& [site, got] : times) {
    SCOPED_TRACE(site);
    ASSERT_EQ(got.size(), static_cast<std::size_t>(rows));
    for (std::size_t k = 1; k < got.size(); ++k) EXPECT_LT(got[k - 1], got[k]);
  }
  std::printf(
      "scale: %d loggers x %d rows, a row each %d ms: broker %.2f s CPU, %ld kB resident "
      "(%+ld kB); publishers, writer and subscriber %.2f s CPU, %+ld kB resident\n",
      LOGGERS, rows, pace_ms, broker_after.cpu - broker_before.cpu, broker_after.rss_kb,
      broker_after.rss_kb - broker_before.rss_kb, self_after.cpu - self_before.cpu,
      self_after.rss_kb - self_before.rss_kb);
  for (auto& l : loggers) l.publisher.reset();
}

}  // namespace
}  // namespace kaldo::testing
