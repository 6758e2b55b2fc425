// The central-collection output: every data row and every alarm-file row of
// the day files published to an MQTT broker, QoS 1, from a thread of its own.
//
// The day files are the store: the publisher reads what they hold beyond the
// position the broker last acknowledged (forward_position.h) and publishes
// it in order, so a broker outage, a network cut or a restart loses nothing,
// and what was written meanwhile goes out marked "replay": true once the
// broker is back. Nothing is handed to the client library while it is not
// connected, and the position moves only on the broker's acknowledgement;
// after a crash the messages that were in flight are sent again (QoS 1).
#pragma once

#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "logger/session_listener.h"
#include "settings/mqtt_settings.h"

namespace kaldo::mqtt {

struct PublisherStatus {
  enum class State {
    refused,     // the settings cannot work (names, host): see error
    connecting,  // not connected yet, or again after a loss
    replaying,   // connected, sending `backlog` rows and events of the files
    connected,   // connected and caught up with the files
    stopped,     // closed in order
  };
  State state = State::connecting;
  int backlog = 0;
  // The latest failure, with the broker's or the system's reason; kept
  // until the next successful connection.
  std::string error;

  bool operator==(const PublisherStatus&) const = default;
};

// The password, asked for at each connection (the credential store may
// change meanwhile); nothing when there is none.
using PasswordSource = std::function<std::optional<std::string>()>;

struct PublisherOptions {
  MqttSettings mqtt;
  std::string site;
  std::filesystem::path data_dir;
  std::string file_prefix = "KALDO8";
  std::filesystem::path position_file;  // empty: position_file()
  PasswordSource password;
  // Called from the publisher's thread after each change of the status.
  std::function<void(const PublisherStatus&)> on_status;
  // Seconds to wait before connecting again: doubled after each failure
  // from the first to the last.
  double retry_first = 1.0;
  double retry_last = 30.0;
  int connect_timeout_seconds = 10;
  int keep_alive_seconds = 20;
};

// Why the settings cannot be used, as a short English text for the status;
// nothing when they can.
std::optional<std::string> settings_fault(const MqttSettings& mqtt, const std::string& site);

class MqttPublisher : public SessionListener {
 public:
  // Starts the thread, which connects and catches up. Never throws for bad
  // settings: the status says "refused" and nothing is sent.
  explicit MqttPublisher(PublisherOptions options);
  // Orderly close: "offline" on the availability topic, then disconnect; a
  // broker that does not answer holds it up for at most about 2 s.
  ~MqttPublisher() override;
  MqttPublisher(const MqttPublisher&) = delete;
  MqttPublisher& operator=(const MqttPublisher&) = delete;

  void row_written(const Sample&, const std::filesystem::path& file) override;
  void alarm_changed(const AlarmChange&) override;
  void state_changed(const SessionState&) override;

  // Another data folder (the session's change_folder): publishing goes on
  // from the end of its files.
  void set_data_dir(const std::filesystem::path& folder);

  PublisherStatus status() const;
  // The broker, topics and data folder a position file's counts belong to.
  static std::string target_for(const PublisherOptions& options);
  // For tests and the close: waits until the files as they are now have been
  // published and acknowledged; false after `seconds`.
  bool wait_caught_up(double seconds);

 private:
  struct Worker;
  std::shared_ptr<Worker> worker_;
  std::thread thread_;
};

// One connection to the broker with these settings and that password, and
// an orderly disconnect, for the dialog's "Test connection": nothing on
// success, else the reason.
std::optional<std::string> test_connection(const MqttSettings& mqtt, const std::string& site,
                                           const std::optional<std::string>& password,
                                           int timeout_seconds = 10);

}  // namespace kaldo::mqtt
