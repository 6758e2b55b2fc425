// What a message that leaves the computer says: an alarm began, is still
// waiting, goes to the second list, was acknowledged or ended; the daily
// "still logging" message; a test. Turned into the mail's subject and body
// and the webhook's JSON in the chosen language; nothing here sends.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/local_time.h"
#include "logger/alarm_alerts.h"

namespace kaldo {

enum class NoticeKind { began, repeated, escalated, acknowledged, ended, daily, test };

// One alarm as a message names it.
struct AlarmFacts {
  int probe = INSTRUMENT_ALERT;  // 0 to 7, INSTRUMENT_ALERT or RECORDING_ALERT
  std::string name;              // the probe's name (its place); empty: "S1".."S8"
  ProbeStatus status = ProbeStatus::none;
  NotSaving not_saving = NotSaving::none;
  std::optional<double> reading;
  std::optional<double> threshold;
  LocalTime since{};  // when it began, on the wall clock
  bool acknowledged = false;
};

// The day so far, for the daily message.
struct DaySummary {
  long long rows = 0;
  int alarms = 0;
  int gaps = 0;  // outages: the instrument lost, nothing saved
};

struct Notice {
  NoticeKind kind = NoticeKind::test;
  std::vector<AlarmFacts> alarms;  // what it is about (several for one acknowledgement)
  LocalTime time{};
  int utc_offset_minutes = 0;
  std::string site;  // may be empty
  std::string host;
  std::vector<AlarmFacts> standing;  // what still stands after it
  int waited_minutes = 0;            // escalated: how long it has waited
  std::optional<std::string> who;    // acknowledged: by whom, when known
  std::optional<std::string> comment;
  DaySummary day;  // daily
};

struct NoticeText {
  std::string subject;
  std::string body;  // lines separated by "\n"
};

NoticeText notice_text(const Notice& notice, std::string_view language);
// {"event": "alarm_began", "site", "host", "time" (with its offset), "title",
//  "text", "alarms": [{"probe", "status", "reading", "threshold", "since"}],
//  "standing": [...]}; the texts in `language`, the codes in English.
std::string webhook_json(const Notice& notice, std::string_view language);

// "S3" / the instrument / the record, then its status, in `language`.
std::string alarm_title(const AlarmFacts& alarm, std::string_view language);

}  // namespace kaldo
