// The system's credential store as the MQTT link needs it: the password of
// an account, and storing one (nothing on success, else the reason). Both
// empty: there is no store, and no password is used.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace kaldo {

struct MqttCredentials {
  std::function<std::optional<std::string>(const std::string& account)> read;
  std::function<std::optional<std::string>(const std::string& account, const std::string& secret)>
      write;
};

// The service the password is kept under; the account is "user@host:port".
inline constexpr const char* MQTT_CREDENTIAL_SERVICE = "KALDO8 PC Logger MQTT";

}  // namespace kaldo
