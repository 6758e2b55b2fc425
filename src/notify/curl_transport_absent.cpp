// A build without libcurl (a Windows core build without its cache): the
// channels exist but every attempt says why nothing can leave.
#include "notify/transport.h"

namespace kaldo {

namespace {

class NoTransport final : public Transport {
 public:
  SendResult send(const OutgoingMessage&, const ChannelConfig&) override {
    return {
        SendResult::Kind::retry, "built without libcurl: e-mail and webhooks cannot be sent", {}};
  }
};

}  // namespace

std::unique_ptr<Transport> curl_transport() { return std::make_unique<NoTransport>(); }

}  // namespace kaldo
