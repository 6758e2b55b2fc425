/*
 * Checks notification settings and moves them between NotifySettings and the "notifications"
 * object of the settings JSON. The address and URL checks work on plain text; notify_fault builds
 * on them to name the first thing wrong with a whole record. Reading takes each member on its own,
 * then runs notify_fault over the result to decide whether mail may stay on. Writing leaves the
 * object out while nothing but the webhook's URL differs from the defaults.
 */
#include "settings/settings_notify.h"

#include <algorithm>
#include <string>

#include "common/utf8_text.h"
#include "settings/json_member.h"

namespace kaldo {

namespace {

bool has_control_or_blank(const std::string& s) {
  return std::any_of(s.begin(), s.end(), [](char c) {
    // Where char is signed, bytes of multi-byte UTF-8 are negative and would count as <= 0x20
    // without this cast.
    const auto u = static_cast<unsigned char>(c);
    return u <= 0x20 || u == 0x7f;
  });
}

}  // namespace

// A shape check, not the full mail grammar: "a@b" passes, since no dot is required in the domain.
// The limit of 254 counts bytes, so non-ASCII letters use up more than one each.
bool valid_mail_address(const std::string& address) {
  if (address.empty() || address.size() > 254 || !is_valid_utf8(address)) return false;
  if (has_control_or_blank(address)) return false;
  if (address.find_first_of("\"<>(),;:[]\\") != std::string::npos) return false;
  const auto at = address.find('@');
  if (at == std::string::npos || at == 0 || address.find('@', at + 1) != std::string::npos)
    return false;
  const std::string domain = address.substr(at + 1);
  // The empty test has to come first, because front() and back() need at least one character; "a@"
  // gives an empty domain here.
  if (domain.empty() || domain.front() == '.' || domain.back() == '.' ||
      domain.find("..") != std::string::npos)
    return false;
  const std::string local = address.substr(0, at);
  // The local part has at least one character, as an '@' at position 0 was turned down above.
  return local.front() != '.' && local.back() != '.' && local.find("..") == std::string::npos;
}

// Splits without checking the parts. Separators in a row give no empty entries, and a repeat is
// dropped with the first one's place kept: "a; b,a" gives a, b.
std::vector<std::string> split_addresses(const std::string& text) {
  std::vector<std::string> out;
  std::string part;
  const auto flush = [&] {
    if (!part.empty() && std::find(out.begin(), out.end(), part) == out.end()) out.push_back(part);
    part.clear();
  };
  for (const char c : text) {
    if (c == ',' || c == ';' || c == ' ' || c == '\t' || c == '\r' || c == '\n')
      flush();
    else
      part += c;
  }
  // The last part has no separator after it, so it is taken here.
  flush();
  return out;
}

bool valid_webhook_url(const std::string& url) {
  constexpr std::string_view scheme = "https://";
  // The scheme must be in lower case. Text equal to the bare scheme is refused, which also makes
  // the index below valid.
  if (!url.starts_with(scheme) || url.size() == scheme.size()) return false;
  if (has_control_or_blank(url) || !is_valid_utf8(url)) return false;
  const char first = url[scheme.size()];
  return first != '/' && first != '?' && first != '#' && first != '@';
}

// Returns the first fault in the order of the checks, so a later one shows only once the earlier
// ones are mended.
NotifyFault notify_fault(const NotifySettings& s) {
  if (s.mail_enabled) {
    if (s.smtp_host.empty() || has_control_or_blank(s.smtp_host) ||
        s.smtp_host.find_first_of("/@") != std::string::npos)
      return NotifyFault::host;
  }
  // Port, address lists, minutes and hour are checked even with mail off; host, sender and the
  // need for a recipient count only with mail on.
  if (s.smtp_port < 1 || s.smtp_port > 65535) return NotifyFault::port;
  if (s.mail_enabled && !valid_mail_address(s.sender)) return NotifyFault::sender;
  if (s.mail_enabled && s.recipients.empty()) return NotifyFault::recipients;
  // all_of is true for an empty list, hence the separate test for no recipients above.
  if (!std::all_of(s.recipients.begin(), s.recipients.end(), valid_mail_address))
    return NotifyFault::recipients;
  if (!std::all_of(s.escalation.begin(), s.escalation.end(), valid_mail_address))
    return NotifyFault::escalation;
  if (s.webhook_enabled && !valid_webhook_url(s.webhook_url)) return NotifyFault::webhook;
  const auto minutes_ok = [](int m) {
    return m >= NotifySettings::MIN_MINUTES && m <= NotifySettings::MAX_MINUTES;
  };
  if (!minutes_ok(s.repeat_minutes) || !minutes_ok(s.escalate_minutes)) return NotifyFault::minutes;
  if (s.daily_hour < 0 || s.daily_hour > 23) return NotifyFault::hour;
  return NotifyFault::none;
}

namespace settings_detail {

namespace {

using nlohmann::json;
using nlohmann::ordered_json;

// A text member that is valid UTF-8 without control characters, else nothing.
std::optional<std::string> text_of(const json& o, const char* key) {
  auto s = string_of(o, key);
  if (!s || !is_valid_utf8(*s)) return std::nullopt;
  // Unlike has_control_or_blank, this lets spaces through, and an empty text counts as a value.
  if (std::any_of(s->begin(), s->end(),
                  [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; }))
    return std::nullopt;
  return s;
}

// Only a list of valid addresses is taken; a bad one keeps the default
// (empty) rather than sending to part of a list.
std::optional<std::vector<std::string>> addresses_of(const json& o, const char* key) {
  const auto it = o.find(key);
  if (it == o.end() || !it->is_array()) return std::nullopt;
  std::vector<std::string> out;
  for (const json& v : *it) {
    if (!v.is_string() || !valid_mail_address(v.get<std::string>())) return std::nullopt;
    // Repeats in the file are kept; only split_addresses drops them.
    out.push_back(v.get<std::string>());
  }
  return out;
}

}  // namespace

void read_notify_members(const json& doc, AppSettings& s) {
  try {
    const auto it = doc.find("notifications");
    if (it == doc.end() || !it->is_object()) return;
    const json& o = *it;
    NotifySettings& n = s.notify;
    if (auto v = flag_of(o, "mail_enabled")) n.mail_enabled = *v;
    if (auto v = text_of(o, "smtp_host")) n.smtp_host = *v;
    if (auto v = int_of(o, "smtp_port", 1, 65535)) n.smtp_port = *v;
    // Any other text leaves the security mode as it was.
    if (auto v = text_of(o, "security"); v && (*v == "starttls" || *v == "tls"))
      n.security = *v == "tls" ? MailSecurity::tls : MailSecurity::starttls;
    if (auto v = text_of(o, "smtp_user")) n.smtp_user = *v;
    // An empty sender is taken as "not set"; if mail is on, the check at the end then turns it
    // off.
    if (auto v = text_of(o, "sender"); v && (v->empty() || valid_mail_address(*v))) n.sender = *v;
    if (auto v = addresses_of(o, "recipients")) n.recipients = *v;
    if (auto v = addresses_of(o, "escalation")) n.escalation = *v;
    if (auto v = flag_of(o, "webhook_enabled")) n.webhook_enabled = *v;
    const int lo = NotifySettings::MIN_MINUTES;
    const int hi = NotifySettings::MAX_MINUTES;
    if (auto v = int_of(o, "repeat_minutes", lo, hi)) n.repeat_minutes = *v;
    if (auto v = int_of(o, "escalate_minutes", lo, hi)) n.escalate_minutes = *v;
    if (auto v = flag_of(o, "daily_enabled")) n.daily_enabled = *v;
    if (auto v = int_of(o, "daily_hour", 0, 23)) n.daily_hour = *v;
    if (auto v = text_of(o, "ca_file")) n.ca_file = *v;
    // Channels that cannot work stay off rather than fail at every alarm.
    NotifySettings mail_only = n;
    // The URL is not read here, so an enabled webhook could fail the check for want of it and turn
    // mail off with it.
    mail_only.webhook_enabled = false;
    // Only the flag is cleared; the other members stay as read. For example, one bad recipient
    // leaves the list empty, notify_fault returns recipients, and mail goes off.
    if (n.mail_enabled && notify_fault(mail_only) != NotifyFault::none) n.mail_enabled = false;
  } catch (...) {
    // A member of an unexpected type: what was read so far holds.
  }
}

void write_notify_members(const AppSettings& s, ordered_json& doc) {
  const NotifySettings& n = s.notify;
  // The webhook's URL is not compared: it is never written here.
  NotifySettings without_url = n;
  without_url.webhook_url.clear();
  if (without_url == NotifySettings{}) return;
  // Once one member differs, all of these are written, in this order, which ordered_json keeps.
  doc["notifications"] = {
      {"mail_enabled", n.mail_enabled},
      {"smtp_host", n.smtp_host},
      {"smtp_port", n.smtp_port},
      {"security", n.security == MailSecurity::tls ? "tls" : "starttls"},
      {"smtp_user", n.smtp_user},
      {"sender", n.sender},
      {"recipients", n.recipients},
      {"escalation", n.escalation},
      {"webhook_enabled", n.webhook_enabled},
      {"repeat_minutes", n.repeat_minutes},
      {"escalate_minutes", n.escalate_minutes},
      {"daily_enabled", n.daily_enabled},
      {"daily_hour", n.daily_hour},
      {"ca_file", n.ca_file},
  };
}

}  // namespace settings_detail

}  // namespace kaldo
