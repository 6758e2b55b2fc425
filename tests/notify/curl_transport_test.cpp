#include <gtest/gtest.h>

#include "notify/transport.h"

namespace kaldo {
namespace {

// A port where nothing listens: the attempt fails at once, to be retried,
// with the client's reason (libcurl's, not the stand-in of a build without it).
TEST(CurlTransport, NoServerIsARetryWithTheReason) {
  ChannelConfig c;
  c.settings.mail_enabled = true;
  c.settings.smtp_host = "127.0.0.1";
  c.settings.smtp_port = 9;
  c.settings.sender = "logger@site.example";
  c.settings.webhook_url = "https://127.0.0.1:9/hook";
  OutgoingMessage m;
  m.to = {"duty@site.example"};
  m.payload = "Subject: x\r\n\r\nx\r\n";
  for (const Channel channel : {Channel::mail, Channel::webhook}) {
    SCOPED_TRACE(channel == Channel::mail ? "mail" : "webhook");
    m.channel = channel;
    const SendResult r = curl_transport()->send(m, c);
    EXPECT_EQ(r.kind, SendResult::Kind::retry);
    EXPECT_FALSE(r.reply.empty());
#ifdef KALDO_EXPECT_CURL
    EXPECT_EQ(r.reply.find("built without libcurl"), std::string::npos) << r.reply;
#endif
  }
}

TEST(CurlTransport, AWebhookThatIsNotHttpsIsRefusedByTheClient) {
  ChannelConfig c;
  c.settings.webhook_enabled = true;
  c.settings.webhook_url = "http://127.0.0.1:9/hook";
  OutgoingMessage m;
  m.channel = Channel::webhook;
  const SendResult r = curl_transport()->send(m, c);
  EXPECT_EQ(r.kind, SendResult::Kind::retry);
#ifdef KALDO_EXPECT_CURL
  EXPECT_NE(r.reply.find("http"), std::string::npos) << r.reply;
#endif
}

}  // namespace
}  // namespace kaldo
