/*
 * Words a notice about alarms in a given language, as subject and body in notice_text and as JSON
 * in webhook_json. webhook_json calls notice_text, so its title and text match the mail's, with
 * the facts added as separate fields. A probe number of zero or more means a real probe;
 * INSTRUMENT_ALERT and RECORDING_ALERT mark the other alerts and must be negative, since the tests
 * here rely on it. The notice's own alarms get full detail lines, the standing ones a title line
 * each.
 */
#include "notify/notice.h"

#include <nlohmann/json.hpp>

#include "i18n/i18n.h"
#include "logger/log_entry.h"
#include "model/temperature_text.h"
#include "notify/mail_message.h"

namespace kaldo {

namespace {

// The two special alerts are tested first, because only a real probe's text comes from its status.
std::string status_text(const AlarmFacts& a, std::string_view language) {
  if (a.probe == INSTRUMENT_ALERT) return tr(language, "lost_state");
  if (a.probe == RECORDING_ALERT) return tr(language, "not_saving_state");
  return tr(language, status_catalogue_key(a.status));
}

// These codes are the webhook's event values and are not translated. A new NoticeKind needs a case
// here, in subject_key and in intro_key; one left out ends as a test, like a value outside the
// enum.
const char* kind_code(NoticeKind kind) {
  switch (kind) {
    case NoticeKind::began:
      return "alarm_began";
    case NoticeKind::repeated:
      return "alarm_repeated";
    case NoticeKind::escalated:
      return "alarm_escalated";
    case NoticeKind::acknowledged:
      return "alarm_acknowledged";
    case NoticeKind::ended:
      return "alarm_ended";
    case NoticeKind::daily:
      return "still_logging";
    case NoticeKind::test:
      break;
  }
  return "test";
}

const char* subject_key(NoticeKind kind) {
  switch (kind) {
    case NoticeKind::began:
      return "notify_subject_began";
    case NoticeKind::repeated:
      return "notify_subject_repeated";
    case NoticeKind::escalated:
      return "notify_subject_escalated";
    case NoticeKind::acknowledged:
      return "notify_subject_acknowledged";
    case NoticeKind::ended:
      return "notify_subject_ended";
    case NoticeKind::daily:
      return "notify_subject_daily";
    case NoticeKind::test:
      break;
  }
  return "notify_subject_test";
}

const char* intro_key(NoticeKind kind) {
  switch (kind) {
    case NoticeKind::began:
      return "notify_intro_began";
    case NoticeKind::repeated:
      return "notify_intro_repeated";
    case NoticeKind::escalated:
      return "notify_intro_escalated";
    case NoticeKind::acknowledged:
      return "notify_intro_acknowledged";
    case NoticeKind::ended:
      return "notify_intro_ended";
    case NoticeKind::daily:
      return "notify_intro_daily";
    case NoticeKind::test:
      break;
  }
  return "notify_intro_test";
}

std::string label_of(const AlarmFacts& a) { return a.name.empty() ? probe_name(a.probe) : a.name; }

// The host stands in for a missing site in the subject; the body names the host in any case.
std::string place(const Notice& n) { return n.site.empty() ? n.host : n.site; }

// Index 10 is the "T" and the first 19 characters are date and time, so the rest is the offset.
std::string time_text(LocalTime t, int offset) {
  std::string s = iso_with_offset(t, offset);
  s[10] = ' ';
  // "2026-12-31 21:05:09 UTC+01:00": the offset spelt out for readers.
  return s.substr(0, 19) + " UTC" + s.substr(19);
}

void alarm_lines(const AlarmFacts& a, const Notice& n, std::string_view language,
                 std::string& body) {
  const auto line = [&](const char* key, const std::string& value) {
    body += tr(language, key, {{"value", value}}) + "\n";
  };
  if (a.probe >= 0) line("notify_line_probe", label_of(a));
  line("notify_line_status", status_text(a, language));
  // Why nothing is saved, or what a lost instrument means, as the desktop says it.
  if (a.probe == RECORDING_ALERT)
    body += tr(language, a.not_saving == NotSaving::stopped       ? "not_saving_stopped_body"
                         : a.not_saving == NotSaving::folder_held ? "not_saving_held_body"
                                                                  : "not_saving_error_body") +
            "\n";
  if (a.probe == INSTRUMENT_ALERT) body += tr(language, "lost_footer") + "\n";
  // A reading of 0 still shows, as the test asks whether there is one, not what it is. The special
  // alerts show none.
  if (a.probe >= 0 && a.reading) line("notify_line_reading", temperature_screen_text(a.reading));
  if (a.threshold) line("notify_line_threshold", temperature_screen_text(a.threshold));
  line("notify_line_since", time_text(a.since, n.utc_offset_minutes));
}

}  // namespace

// Used for the subject, the standing list and, through notice_text, the webhook. A real probe
// gives its label, status and any reading; the special alerts give the status alone.
std::string alarm_title(const AlarmFacts& a, std::string_view language) {
  std::string t = a.probe >= 0 ? label_of(a) + " " : std::string();
  t += status_text(a, language);
  if (a.probe >= 0 && a.reading) t += " " + temperature_screen_text(a.reading);
  return t;
}

NoticeText notice_text(const Notice& n, std::string_view language) {
  NoticeText out;
  std::string what;
  for (const AlarmFacts& a : n.alarms)
    what += (what.empty() ? "" : ", ") + alarm_title(a, language);
  out.subject = tr(language, subject_key(n.kind),
                   {{"site", place(n)},
                    {"what", what},
                    {"date", format_date(local_date(n.time))},
                    {"minutes", std::to_string(n.waited_minutes)}});

  std::string& body = out.body;
  body += tr(language, intro_key(n.kind), {{"minutes", std::to_string(n.waited_minutes)}}) + "\n\n";
  const auto line = [&](const char* key, const std::string& value) {
    body += tr(language, key, {{"value", value}}) + "\n";
  };
  if (!n.site.empty()) line("notify_line_site", n.site);
  line("notify_line_computer", n.host);
  line("notify_line_time", time_text(n.time, n.utc_offset_minutes));
  for (const AlarmFacts& a : n.alarms) {
    body += "\n";
    alarm_lines(a, n, language, body);
  }
  // Missing and empty entries are both skipped here, while webhook_json adds who and comment for
  // whatever kind as soon as they are set, even if empty.
  if (n.kind == NoticeKind::acknowledged) {
    if (n.who && !n.who->empty()) line("notify_line_who", *n.who);
    if (n.comment && !n.comment->empty()) line("notify_line_comment", *n.comment);
  }
  if (n.kind == NoticeKind::daily) {
    body += "\n";
    line("notify_line_rows", std::to_string(n.day.rows));
    line("notify_line_alarms", std::to_string(n.day.alarms));
    line("notify_line_gaps", std::to_string(n.day.gaps));
  }
  // A test leaves the standing alarms out; the other kinds say so outright when there are none.
  if (n.kind != NoticeKind::test) {
    body += "\n";
    if (n.standing.empty()) {
      body += tr(language, "notify_standing_none") + "\n";
    } else {
      body += tr(language, "notify_standing_title") + "\n";
      for (const AlarmFacts& a : n.standing) {
        body += "- " + alarm_title(a, language);
        if (a.acknowledged) body += " (" + tr(language, "notify_standing_acknowledged") + ")";
        body += "\n";
      }
    }
  }
  return out;
}

// Event codes and key names stay the same in every language; title, text and status are
// translated.
std::string webhook_json(const Notice& n, std::string_view language) {
  using nlohmann::ordered_json;
  const auto facts = [&](const AlarmFacts& a) {
    ordered_json j;
    // The special alerts get fixed words instead of a label: "instrument" for INSTRUMENT_ALERT,
    // "record" for what remains.
    j["probe"] = a.probe >= 0                  ? label_of(a)
                 : a.probe == INSTRUMENT_ALERT ? std::string("instrument")
                                               : std::string("record");
    j["status"] = status_text(a, language);
    // Both branches need the same type, hence the explicit null. The number itself goes out, not
    // its screen text.
    j["reading"] = a.reading ? ordered_json(*a.reading) : ordered_json(nullptr);
    j["threshold"] = a.threshold ? ordered_json(*a.threshold) : ordered_json(nullptr);
    j["since"] = iso_with_offset(a.since, n.utc_offset_minutes);
    j["acknowledged"] = a.acknowledged;
    return j;
  };
  const NoticeText text = notice_text(n, language);
  ordered_json doc;
  doc["event"] = kind_code(n.kind);
  doc["site"] = n.site;
  doc["host"] = n.host;
  doc["time"] = iso_with_offset(n.time, n.utc_offset_minutes);
  doc["title"] = text.subject;
  doc["text"] = text.body;
  // Made an array up front, so that no alarms gives [] and not null.
  doc["alarms"] = ordered_json::array();
  for (const AlarmFacts& a : n.alarms) doc["alarms"].push_back(facts(a));
  doc["standing"] = ordered_json::array();
  for (const AlarmFacts& a : n.standing) doc["standing"].push_back(facts(a));
  // Left out entirely when unset, not written as null.
  if (n.who) doc["who"] = *n.who;
  if (n.comment) doc["comment"] = *n.comment;
  // The key exists in daily notices only, so a receiver must not expect it elsewhere.
  if (n.kind == NoticeKind::daily)
    doc["day"] = {{"rows", n.day.rows}, {"alarms", n.day.alarms}, {"gaps", n.day.gaps}};
  // Invalid UTF-8 (a site name from a damaged file) is replaced, not thrown.
  return doc.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace kaldo
