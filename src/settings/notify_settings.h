// Where alarms go when nobody is at the computer: the mail server and its
// two lists of recipients, a webhook, how often an unacknowledged alarm is
// sent again and when it goes to the second list, and the daily message.
// Neither the mail password nor the webhook's URL (which carries the
// webhook's secret) is written to settings.json: both live in the system's
// credential store, and the URL is filled in here by whoever reads it there.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace kaldo {

enum class MailSecurity { starttls, tls };  // submission on 587, or SMTPS on 465

struct NotifySettings {
  bool mail_enabled = false;
  std::string smtp_host;
  int smtp_port = 587;
  MailSecurity security = MailSecurity::starttls;
  std::string smtp_user;
  std::string sender;                   // the From address
  std::vector<std::string> recipients;  // told of every alarm
  std::vector<std::string> escalation;  // told too once an alarm waits too long
  bool webhook_enabled = false;
  std::string webhook_url;  // https:// only; from the credential store
  int repeat_minutes = 30;
  int escalate_minutes = 60;
  bool daily_enabled = false;
  int daily_hour = 8;   // local hour of the "still logging" message
  std::string ca_file;  // one extra certificate authority, beside the system's

  static constexpr int MIN_MINUTES = 1;
  static constexpr int MAX_MINUTES = 7 * 24 * 60;

  bool operator==(const NotifySettings&) const = default;
};

// Why a value of the notification settings cannot be taken.
enum class NotifyFault {
  none,
  host,        // mail on, but no server, or one with blanks or control characters
  port,        // not 1 to 65535
  sender,      // mail on, but the From address is not an address
  recipients,  // mail on, but no recipient, or one that is not an address
  escalation,  // an address of the second list that is not one
  webhook,     // webhook on, but no https:// URL
  minutes,     // repeat or escalation outside 1 minute to 7 days
  hour,        // daily hour outside 0 to 23
};

// The first fault of the settings, in the order of the fields above.
NotifyFault notify_fault(const NotifySettings& s);

// A single mailbox "local@domain" as the program sends to: printable ASCII
// or UTF-8, no blanks, no quotes, angle brackets, commas or semicolons, one
// "@" with text on both sides and a dot-separated domain.
bool valid_mail_address(const std::string& address);
// A list as typed: addresses separated by commas, semicolons, blanks or
// line breaks; empty parts dropped, order kept, repeats dropped.
std::vector<std::string> split_addresses(const std::string& text);
// "https://" followed by a host, without blanks or control characters.
bool valid_webhook_url(const std::string& url);

}  // namespace kaldo
