// The central-collection choices: where the logger publishes its rows and
// events, and under which names. Kept in settings.json as the "mqtt" object;
// the password is never part of it (the system's credential store holds it).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kaldo {

struct MqttSettings {
  bool enabled = false;
  std::string host;  // a name or an address; empty: not set up yet
  int port = 1883;   // 1 to 65535
  bool tls = false;  // always verified: the system's store, or ca_file
  std::string ca_file;
  std::string client_cert;  // optional, PEM; with client_key
  std::string client_key;
  std::string user;  // empty: no login
  std::string topic_prefix = "kaldo8";
  std::string logger_name = "logger1";
  int protocol = 4;  // 4: MQTT 3.1.1, 5: MQTT 5
  bool ha_discovery = false;

  bool operator==(const MqttSettings&) const = default;
};

// Why a name cannot be part of a topic, or nothing when it can.
enum class TopicNameFault { none, empty, too_long, wildcard, space, slash, control, dollar };

// A topic prefix may have several levels ("acme/cold"), none of them empty,
// and no spaces; a site or logger name is one level and may have spaces
// ("Cold room 3"). Wildcards ("#", "+"), control characters, a leading "$"
// (the broker's own topics) and more than 100 bytes are refused, so that a
// name can never widen what a receiver's subscription or the broker's ACL
// matches.
TopicNameFault topic_prefix_fault(std::string_view prefix);
TopicNameFault topic_level_fault(std::string_view name);

// The broker's address as Paho takes it: "mqtt://host:port" or
// "mqtts://host:port" (an IPv6 address in brackets).
std::string broker_uri(const MqttSettings& s);

}  // namespace kaldo
