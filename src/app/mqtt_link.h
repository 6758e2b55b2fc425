// The window's side of central collection: it runs the MQTT publisher with
// the session's settings (a listener of the session while it runs), shows
// the link's state in the footer, puts its changes in the event list, and
// opens the settings dialog when clicked.
#pragma once

#include <QPushButton>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/mqtt_credentials.h"
#include "app/session_bound.h"
#include "mqtt/mqtt_publisher.h"

namespace kaldo {

// The account the password is kept under: "user@host:port".
std::string mqtt_account(const MqttSettings& mqtt);

class MqttLink : public QPushButton, private SessionBound {
  Q_OBJECT

 public:
  MqttLink(LoggerSession& session, MqttCredentials credentials, QWidget* parent = nullptr);
  // The publisher's orderly close ("offline" to the broker).
  ~MqttLink() override;

  // The publisher anew with the session's settings (none while off).
  void restart();
  void open_dialog();
  // Stops publishing for good (the window closes).
  void stop();

  const mqtt::PublisherStatus& shown() const { return status_; }

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void state_changed(const SessionState& state) override;
  void on_status(const mqtt::PublisherStatus& status);
  void render();

  MqttCredentials credentials_;
  std::unique_ptr<mqtt::MqttPublisher> publisher_;
  mqtt::PublisherStatus status_;
  bool running_ = false;
  std::string language_;
  // Bumped at each restart: a status of an earlier publisher is dropped.
  int generation_ = 0;
};

}  // namespace kaldo
