// The publisher against a local Mosquitto started for the run: a day's
// backlog (17,280 rows at 5 s) replayed from the day file until the broker
// acknowledged the last, and one row from its sync to a subscriber. Each
// beside its floor measured in the same run: the same messages published
// by a bare Paho client with the same window (no files, no position), and
// one bare message to the same subscriber.
#include <benchmark/benchmark.h>

#include <atomic>
#include <deque>

#include "mqtt/forward_position.h"
#include "mqtt/mqtt_publisher.h"
#include "mqtt/payloads.h"
#include "samples.h"
#include "storage/daily_storage.h"
#include "test_broker.h"
#include "test_env.h"

namespace {

using namespace kaldo;
using namespace kaldo::testing;
namespace fs = std::filesystem;

constexpr int DAY_ROWS = 17280;

TestBroker& broker() {
  static TempDir dir("kaldo_bench_broker_");
  static TestBroker b(dir.path() / "broker");
  b.start();
  return b;
}

kaldo::mqtt::PublisherOptions options(const fs::path& root, const std::string& site) {
  kaldo::mqtt::PublisherOptions o;
  o.mqtt.enabled = true;
  o.mqtt.host = "127.0.0.1";
  o.mqtt.port = broker().port();
  o.mqtt.user = TestBroker::LOGGER_USER;
  o.mqtt.logger_name = TestBroker::LOGGER_USER;
  o.site = site;
  o.data_dir = root / "data";
  o.position_file = root / "position.json";
  o.password = [] { return std::optional<std::string>(TestBroker::LOGGER_PASSWORD); };
  return o;
}

LocalTime day_start() { return std::chrono::floor<std::chrono::days>(local_now()); }

// Scratch folders in memory where there is such a file system: the day
// files sync every row, and 17,280 syncs on a disk are minutes of set-up.
std::string scratch(const std::string& name) {
  std::error_code ec;
  if (fs::is_directory("/dev/shm", ec)) return "/dev/shm/" + name;
  return name;
}

// Today's data file with `rows` rows at 5 s from midnight, written once and
// copied into each run's folder.
fs::path day_file(int rows) {
  static TempDir dir(scratch("kaldo_bench_day_"));
  const fs::path folder = dir.path() / std::to_string(rows);
  DailyStorage storage(folder);
  const fs::path file = storage.day_file_path(local_date(day_start()));
  if (!fs::exists(file)) {
    for (int i = 0; i < rows; ++i)
      storage.write_sample(flat_sample(day_start() + std::chrono::seconds(5 * i), 4.0 + i % 7));
  }
  return file;
}

void copy_into(const fs::path& file, const fs::path& folder) {
  fs::create_directories(folder);
  fs::copy_file(file, folder / file.filename(), fs::copy_options::overwrite_existing);
}

// A day of rows at 5 s, written before the publisher starts, with a
// position at the day's beginning: all of it is backlog.
void BM_ReplayADay(benchmark::State& state) {
  int run = 0;
  for (auto _ : state) {
    TempDir root(scratch("kaldo_bench_replay_"));
    copy_into(day_file(DAY_ROWS), root.path() / "data");
    auto o = options(root.path(), "replay" + std::to_string(run++));
    kaldo::mqtt::save_position(o.position_file, {kaldo::mqtt::MqttPublisher::target_for(o),
                                                 local_date(day_start()), 0, 0});
    // From the start (connection included) to the broker's last acknowledgement.
    const auto start = std::chrono::steady_clock::now();
    kaldo::mqtt::MqttPublisher p(o);
    if (!p.wait_caught_up(120)) state.SkipWithError("not caught up");
    state.SetIterationTime(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  state.counters["rows"] = DAY_ROWS;
}
BENCHMARK(BM_ReplayADay)->Iterations(3)->Unit(benchmark::kMillisecond)->UseManualTime();

// The floor: the same number of reading messages from a bare client, 64 in
// flight, each acknowledged.
void BM_BareClientPublishesADay(benchmark::State& state) {
  const std::string body = kaldo::mqtt::reading_json(flat_sample(day_start(), 4.0), true);
  for (auto _ : state) {
    ::mqtt::async_client c("tcp://127.0.0.1:" + std::to_string(broker().port()), "bench-bare");
    ::mqtt::connect_options co;
    co.set_user_name(TestBroker::LOGGER_USER);
    co.set_password(TestBroker::LOGGER_PASSWORD);
    co.set_max_inflight(65535);
    c.connect(co)->wait();
    std::deque<::mqtt::delivery_token_ptr> flight;
    for (int i = 0; i < DAY_ROWS; ++i) {
      flight.push_back(
          c.publish("kaldo8/bare/logger1/reading", body.data(), body.size(), 1, false));
      if (flight.size() >= 64) {
        flight.front()->wait();
        flight.pop_front();
      }
    }
    while (!flight.empty()) {
      flight.front()->wait();
      flight.pop_front();
    }
    c.disconnect()->wait();
  }
}
BENCHMARK(BM_BareClientPublishesADay)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

// One live row: written and synced, the session tells the publisher, the
// subscriber has it.
void BM_RowToSubscriber(benchmark::State& state) {
  TempDir root(scratch("kaldo_bench_latency_"));
  auto o = options(root.path(), "latency");
  const int before = static_cast<int>(state.range(0));
  if (before > 0) copy_into(day_file(before), o.data_dir);
  const std::string site = "latency" + std::to_string(before);
  o.site = site;
  const std::string topic = "kaldo8/" + site + "/logger1/reading";
  Subscriber sub(broker().port(), topic, "bench-" + site);
  DailyStorage storage(o.data_dir);
  kaldo::mqtt::MqttPublisher p(o);
  p.wait_caught_up(20);
  // A morning's rows in the file already, as a day file holds them by
  // then: each new row is read from the file with them.
  std::size_t seen = sub.on().size();
  int i = before;
  for (auto _ : state) {
    const Sample row = flat_sample(day_start() + std::chrono::seconds(5 * i++), 3.5);
    storage.write_sample(row);
    p.row_written(row, *storage.current_data_path);
    if (!sub.wait_for(topic, ++seen, 10)) state.SkipWithError("lost");
  }
}
// The rows the day file holds before: none, a morning's, nearly a day's.
BENCHMARK(BM_RowToSubscriber)
    ->Arg(0)
    ->Arg(DAY_ROWS / 2)
    ->Arg(DAY_ROWS - 100)
    ->Iterations(50)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The floor: one bare message from a client to the same subscriber.
void BM_BareMessageToSubscriber(benchmark::State& state) {
  Subscriber sub(broker().port(), "kaldo8/bare/logger1/one", "bench-bare-one");
  ::mqtt::async_client c("tcp://127.0.0.1:" + std::to_string(broker().port()), "bench-one");
  ::mqtt::connect_options co;
  co.set_user_name(TestBroker::LOGGER_USER);
  co.set_password(TestBroker::LOGGER_PASSWORD);
  c.connect(co)->wait();
  const std::string body = kaldo::mqtt::reading_json(flat_sample(day_start(), 4.0), false);
  std::size_t seen = 0;
  for (auto _ : state) {
    c.publish("kaldo8/bare/logger1/one", body.data(), body.size(), 1, false);
    if (!sub.wait_for("kaldo8/bare/logger1/one", ++seen, 10)) state.SkipWithError("lost");
  }
  c.disconnect()->wait();
}
BENCHMARK(BM_BareMessageToSubscriber)->Iterations(50)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
