#include "settings/mqtt_json.h"

#include <string>
#include <utility>

#include "settings/json_member.h"

namespace kaldo::settings_detail {

namespace {

using nlohmann::json;

void take_bool(const json& o, const char* key, bool& out) {
  if (const auto v = flag_of(o, key)) out = *v;
}

void take_text(const json& o, const char* key, std::string& out) {
  if (auto v = string_of(o, key)) out = std::move(*v);
}

}  // namespace

MqttSettings mqtt_from_json(const json* object) {
  MqttSettings s;
  if (object == nullptr || !object->is_object()) return s;
  const json& o = *object;
  take_bool(o, "enabled", s.enabled);
  take_text(o, "host", s.host);
  take_bool(o, "tls", s.tls);
  // The default port follows TLS: 8883 with it, 1883 without.
  s.port = s.tls ? 8883 : 1883;
  if (const auto port = int_of(o, "port", 1, 65535)) s.port = *port;
  take_text(o, "ca_file", s.ca_file);
  take_text(o, "client_cert", s.client_cert);
  take_text(o, "client_key", s.client_key);
  take_text(o, "user", s.user);
  std::string prefix = s.topic_prefix;
  take_text(o, "topic_prefix", prefix);
  if (topic_prefix_fault(prefix) == TopicNameFault::none) s.topic_prefix = prefix;
  std::string logger = s.logger_name;
  take_text(o, "logger_name", logger);
  if (topic_level_fault(logger) == TopicNameFault::none) s.logger_name = logger;
  if (const auto protocol = string_of(o, "protocol")) {
    if (*protocol == "5") s.protocol = 5;
    if (*protocol == "3.1.1") s.protocol = 4;
  }
  take_bool(o, "ha_discovery", s.ha_discovery);
  return s;
}

nlohmann::ordered_json mqtt_to_json(const MqttSettings& s) {
  nlohmann::ordered_json o = nlohmann::ordered_json::object();
  o["enabled"] = s.enabled;
  o["host"] = s.host;
  o["port"] = s.port;
  o["tls"] = s.tls;
  o["ca_file"] = s.ca_file;
  o["client_cert"] = s.client_cert;
  o["client_key"] = s.client_key;
  o["user"] = s.user;
  o["topic_prefix"] = s.topic_prefix;
  o["logger_name"] = s.logger_name;
  o["protocol"] = s.protocol == 5 ? "5" : "3.1.1";
  o["ha_discovery"] = s.ha_discovery;
  return o;
}

}  // namespace kaldo::settings_detail
