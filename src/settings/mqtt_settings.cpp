#include "settings/mqtt_settings.h"

namespace kaldo {

namespace {

constexpr std::size_t MAX_NAME_BYTES = 100;

TopicNameFault level_fault(std::string_view level, bool spaces_allowed) {
  if (level.empty()) return TopicNameFault::empty;
  for (const char ch : level) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == '#' || c == '+') return TopicNameFault::wildcard;
    if (c == ' ' && !spaces_allowed) return TopicNameFault::space;
    if (c < 0x20 || c == 0x7F) return TopicNameFault::control;
  }
  return TopicNameFault::none;
}

}  // namespace

TopicNameFault topic_prefix_fault(std::string_view prefix) {
  if (prefix.empty()) return TopicNameFault::empty;
  if (prefix.size() > MAX_NAME_BYTES) return TopicNameFault::too_long;
  if (prefix.front() == '$') return TopicNameFault::dollar;
  std::size_t start = 0;
  while (true) {
    const std::size_t slash = prefix.find('/', start);
    const auto level =
        prefix.substr(start, slash == std::string_view::npos ? slash : slash - start);
    if (const auto fault = level_fault(level, false); fault != TopicNameFault::none) return fault;
    if (slash == std::string_view::npos) return TopicNameFault::none;
    start = slash + 1;
  }
}

TopicNameFault topic_level_fault(std::string_view name) {
  if (name.empty()) return TopicNameFault::empty;
  if (name.size() > MAX_NAME_BYTES) return TopicNameFault::too_long;
  if (name.find('/') != std::string_view::npos) return TopicNameFault::slash;
  if (name.front() == '$') return TopicNameFault::dollar;
  return level_fault(name, true);
}

std::string broker_uri(const MqttSettings& s) {
  const bool ipv6 = s.host.find(':') != std::string::npos;
  std::string uri = s.tls ? "mqtts://" : "mqtt://";
  uri += ipv6 ? "[" + s.host + "]" : s.host;
  uri += ":" + std::to_string(s.port);
  return uri;
}

}  // namespace kaldo
