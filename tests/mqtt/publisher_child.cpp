// A publisher in a process of its own, for the tests that kill it: it writes
// rows to its day files when told and publishes them.
//   kaldo8_mqtt_child <port> <site> <data folder> <position file> <keep-alive s>
// Commands on standard input, one answer line each:
//   row <temperature>   a row of now in the day file -> "ok"
//   sync                 -> "caught-up" once the broker acknowledged all, else "late"
//   quit                 an orderly close -> "bye"
#include <iostream>
#include <string>

#include "mqtt/mqtt_publisher.h"
#include "samples.h"
#include "storage/daily_storage.h"
#include "test_broker.h"

int main(int argc, char** argv) {
  if (argc != 6) return 2;
  kaldo::mqtt::PublisherOptions o;
  o.mqtt.enabled = true;
  o.mqtt.host = "127.0.0.1";
  o.mqtt.port = std::stoi(argv[1]);
  o.mqtt.user = kaldo::testing::TestBroker::LOGGER_USER;
  o.site = argv[2];
  o.data_dir = argv[3];
  o.position_file = argv[4];
  o.keep_alive_seconds = std::stoi(argv[5]);
  o.password = [] {
    return std::optional<std::string>(kaldo::testing::TestBroker::LOGGER_PASSWORD);
  };
  o.retry_first = 0.1;
  o.retry_last = 0.5;
  kaldo::DailyStorage storage(o.data_dir);
  kaldo::mqtt::MqttPublisher publisher(o);
  std::string line;
  while (std::getline(std::cin, line)) {
    if (line.starts_with("row ")) {
      const auto row = kaldo::testing::flat_sample(
          std::chrono::floor<std::chrono::seconds>(kaldo::local_now()), std::stod(line.substr(4)));
      storage.write_sample(row);
      publisher.row_written(row, *storage.current_data_path);
      std::cout << "ok" << std::endl;
    } else if (line == "sync") {
      std::cout << (publisher.wait_caught_up(20) ? "caught-up" : "late") << std::endl;
    } else if (line == "quit") {
      break;
    }
  }
  storage.close();
  std::cout << "bye" << std::endl;
  return 0;
}
