// The Windows build (libcurl with Schannel, the Credential Manager) sending a
// test message and an alarm to the real servers on 127.0.0.1 that
// scripts/windows-check.sh starts for it; not a CTest test. The servers'
// ports, their CA and the folder of what they received come in the
// environment.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "notify/remote_alerts.h"

namespace kaldo {
namespace {

namespace fs = std::filesystem;

std::string env(const char* name) {
  const char* v = std::getenv(name);
  if (v == nullptr) throw std::runtime_error(std::string(name) + " is not set");
  return v;
}

std::size_t received(const fs::path& folder) {
  std::size_t n = 0;
  if (fs::exists(folder))
    for (const auto& e : fs::directory_iterator(folder)) n += e.path().extension() == ".json";
  return n;
}

TEST(UnderWindows, ATestMessageAndAnAlarmReachTheLocalServers) {
  AppSettings s;
  s.language = "UA";
  s.site_name = "Холодильна камера 1";
  s.notify.mail_enabled = true;
  // By name: curl 7.88's Schannel matches only DNS names of a certificate,
  // never an IP address (the Linux tests use 127.0.0.1 itself).
  s.notify.smtp_host = "localhost";
  s.notify.smtp_port = std::stoi(env("KALDO_NOTIFY_SMTP_PORT"));
  s.notify.smtp_user = "logger";
  s.notify.sender = "logger@site.example";
  s.notify.recipients = {"duty@site.example"};
  s.notify.webhook_enabled = true;
  s.notify.webhook_url = "https://localhost:" + env("KALDO_NOTIFY_HTTPS_PORT") + "/hook";
  s.notify.ca_file = env("KALDO_NOTIFY_CA");
  const fs::path inbox = env("KALDO_NOTIFY_RECEIVED");

  const SendResult test = send_test_message(s, "right horse", Channel::mail, "pc", local_now());
  ASSERT_EQ(test.kind, SendResult::Kind::sent) << test.reply;
  EXPECT_EQ(received(inbox), 1u);

  // The password where the program keeps it on Windows.
  auto store = system_credential_store({});
  store->write(MAIL_PASSWORD_SERVICE, mail_password_account(s.notify), "right horse");
  const fs::path outbox = fs::temp_directory_path() / "kaldo_wine_outbox";
  fs::remove_all(outbox);
  {
    RemoteAlertsOptions o;
    o.outbox_folder = outbox;
    o.credentials = store.get();
    o.sender_thread = false;
    o.host = "pc-wine";
    RemoteAlerts alerts(s, std::move(o));
    Alarm a;
    a.probe = 0;
    a.status = ProbeStatus::alarm_high;
    a.reading = 9.5;
    a.threshold = 8.0;
    a.since = monotonic_seconds();
    AlertUpdate u;
    u.standing = {a};
    alerts.alerts_changed(u);
    alerts.sender().drain_due();
    EXPECT_EQ(alerts.outbox().size(), 0u) << alerts.sender().status().last_error;
  }
  EXPECT_EQ(received(inbox), 3u) << "the test message, the alarm's mail and its webhook call";
  store->remove(MAIL_PASSWORD_SERVICE, mail_password_account(s.notify));
  fs::remove_all(outbox);
}

}  // namespace
}  // namespace kaldo
