// One attempt to hand a message to a server: the mail server over SMTP
// (STARTTLS on submission or TLS from the start, with a login) or the
// webhook's HTTPS server. Certificates are always verified, against the
// system's authorities and optionally one more file of them.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "notify/outbox.h"
#include "settings/notify_settings.h"

namespace kaldo {

struct ChannelConfig {
  NotifySettings settings;
  std::string password;  // from the credential store; never logged
  // Set: the attempt ends within about a second (the program is closing).
  const std::atomic<bool>* cancel = nullptr;
};

struct SendResult {
  enum class Kind {
    sent,         // the server took it
    retry,        // not now: network, server busy or refusing; try again later
    auth_failed,  // the login was refused: not again until the settings change
  };
  Kind kind = Kind::retry;
  // The server's own reply to the failing step (or the client's reason when
  // there was none), one line.
  std::string reply;
  // Mail: recipients the server refused while it took the message for others.
  std::vector<std::string> refused;
};

class Transport {
 public:
  virtual ~Transport() = default;
  // Blocks until the server answered or gave up (at most about a minute).
  virtual SendResult send(const OutgoingMessage& message, const ChannelConfig& config) = 0;
};

// libcurl's SMTP and HTTPS.
std::unique_ptr<Transport> curl_transport();

}  // namespace kaldo
