/*
 * Checks how the notification part of the settings passes through the settings file, and the rules
 * its values must meet. The file tests write through save_settings or as raw JSON, then compare
 * what load_settings returns, and look at the bytes on disk where the struct cannot show what was
 * stored. The address and fault tests call their functions directly and touch no file.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "settings/notify_settings.h"
#include "settings/settings.h"
#include "settings_env.h"

namespace kaldo {
namespace {

using testing::read_bytes;
using testing::write_bytes;

class NotifySettingsFile : public testing::SettingsEnvTest {};

// Every channel is on and every value is valid: the fault test below starts from this and expects
// no fault. Port, security, intervals and hour differ from the fallbacks expected further down
// (465 against 587, 7 against 8), so a member lost in the round trip shows as a mismatch.
NotifySettings full() {
  NotifySettings n;
  n.mail_enabled = true;
  n.smtp_host = "smtp.example.com";
  n.smtp_port = 465;
  n.security = MailSecurity::tls;
  n.smtp_user = "logger";
  n.sender = "logger@example.com";
  n.recipients = {"a@example.com", "ż@przykład.pl"};
  n.escalation = {"boss@example.com"};
  n.webhook_enabled = true;
  n.webhook_url = "https://hooks.example/t?x=1";
  n.repeat_minutes = 15;
  n.escalate_minutes = 45;
  n.daily_enabled = true;
  n.daily_hour = 7;
  n.ca_file = "/etc/company/relay-ca.pem";
  return n;
}

TEST_F(NotifySettingsFile, RoundTripsWithoutThePasswordOrTheWebhooksUrl) {
  AppSettings s = AppSettings::defaults();
  s.site_name = "Chłodnia 2";
  s.notify = full();
  save_settings(s);
  AppSettings expected = s;
  expected.notify.webhook_url.clear();  // kept in the credential store
  EXPECT_EQ(load_settings(), expected);
  // The raw text is searched because load_settings gives an empty webhook_url even when the file
  // holds one, so the comparison above could not show a leaked URL.
  const std::string text = read_bytes(settings_file());
  EXPECT_EQ(text.find("password"), std::string::npos);
  EXPECT_EQ(text.find("hooks.example"), std::string::npos);
}

TEST_F(NotifySettingsFile, AFileWithoutThemKeepsItsMembersAndLoadsWithAllOff) {
  AppSettings s = AppSettings::defaults();
  save_settings(s);
  const std::string text = read_bytes(settings_file());
  // Untouched notification settings add no member to the file at all, not even an empty object.
  EXPECT_EQ(text.find("notifications"), std::string::npos);
  EXPECT_EQ(load_settings().notify, NotifySettings{});
}

TEST_F(NotifySettingsFile, AValueThatCannotBeTakenKeepsItsDefaultAndTheRestHolds) {
  struct Case {
    const char* member;
    // Pasted into the file as it stands, so a JSON string carries its own quotes: "465" in quotes
    // tests the wrong type, not a wrong number.
    const char* json;
    std::function<bool(const NotifySettings&)> holds;
  };
  // One bad address drops the whole recipient list, and mail left without recipients or host is
  // switched off. A webhook stays on without its URL, since the URL in the file is ignored.
  const std::vector<Case> cases = {
      {"smtp_port", "70000", [](const NotifySettings& n) { return n.smtp_port == 587; }},
      {"smtp_port", "\"465\"", [](const NotifySettings& n) { return n.smtp_port == 587; }},
      {"security", "\"ssl\"",
       [](const NotifySettings& n) { return n.security == MailSecurity::starttls; }},
      {"recipients", "[\"a@example.com\", \"not an address\"]",
       [](const NotifySettings& n) { return n.recipients.empty() && !n.mail_enabled; }},
      {"repeat_minutes", "0", [](const NotifySettings& n) { return n.repeat_minutes == 30; }},
      {"escalate_minutes", "100000",
       [](const NotifySettings& n) { return n.escalate_minutes == 60; }},
      {"daily_hour", "24", [](const NotifySettings& n) { return n.daily_hour == 8; }},
      {"webhook_url", "\"https://written.by.hand/\"",
       [](const NotifySettings& n) { return n.webhook_url.empty() && n.webhook_enabled; }},
      {"smtp_host", "\"smtp.example.com\\r\\nRCPT TO:<x@y>\"",
       [](const NotifySettings& n) { return n.smtp_host.empty() && !n.mail_enabled; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.member) + " = " + c.json);
    // A complete mail setup, so mail found off afterwards is due to the case's own member.
    std::string members =
        R"("mail_enabled": true, "smtp_host": "smtp.example.com", "sender": "l@example.com",)"
        R"( "recipients": ["a@example.com"], "webhook_enabled": true,)"
        R"( "repeat_minutes": 30)";
    // Host, recipients and repeat_minutes then appear twice in the object; the empty host and list
    // are expected because the later one counts.
    members += std::string(", \"") + c.member + "\": " + c.json;
    write_bytes(
        settings_file(),
        "{\"language\": \"EN\", \"interval_seconds\": 60, \"notifications\": {" + members + "}}");
    const AppSettings s = load_settings();
    EXPECT_TRUE(c.holds(s.notify));
    EXPECT_EQ(s.interval_seconds, 60) << "the rest of the file is used";
  }
}

TEST(MailAddress, WhatTheProgramSendsTo) {
  const std::pair<const char*, bool> cases[] = {
      {"a@example.com", true},
      {"first.last+tag@sub.example.pl", true},
      {"ż@przykład.pl", true},
      {"", false},
      {"no-at.example.com", false},
      {"two@@example.com", false},
      {"a@b@example.com", false},
      {"@example.com", false},
      {"a@", false},
      {"a b@example.com", false},
      {"a@example.com\r\n", false},
      {"<a@example.com>", false},
      {"a@example.com,b@x.pl", false},
      {"a@.example.com", false},
      {"a@example..com", false},
      {".a@example.com", false},
  };
  for (const auto& [address, valid] : cases) {
    SCOPED_TRACE(address);
    EXPECT_EQ(valid_mail_address(address), valid);
  }
}

TEST(MailAddress, ListsAsTypedSplitOnCommasSemicolonsAndBlanks) {
  EXPECT_EQ(split_addresses(" a@x.pl, b@x.pl;c@x.pl\n a@x.pl ,, "),
            (std::vector<std::string>{"a@x.pl", "b@x.pl", "c@x.pl"}));
  EXPECT_TRUE(split_addresses(" ;, ").empty());
}

TEST(NotifyFaultOrder, TheFirstFieldAtFaultIsNamed) {
  NotifySettings n = full();
  EXPECT_EQ(notify_fault(n), NotifyFault::none);
  // Two faults at once: recipients are reported ahead of the hour, which shows only after
  // pop_back.
  n.recipients.push_back("bad");
  n.daily_hour = 30;
  EXPECT_EQ(notify_fault(n), NotifyFault::recipients);
  n.recipients.pop_back();
  EXPECT_EQ(notify_fault(n), NotifyFault::hour);
  NotifySettings off;  // everything off: nothing to fault
  EXPECT_EQ(notify_fault(off), NotifyFault::none);
  // On without a URL, the state in which load_settings leaves a webhook.
  off.webhook_enabled = true;
  EXPECT_EQ(notify_fault(off), NotifyFault::webhook);
}

}  // namespace
}  // namespace kaldo
