// An acknowledgement: who took note of the alarms waiting, and what was done.
// It is written to the alarm file, so its texts are checked first: the file's
// rows must never be torn or hold a line of their own.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/local_time.h"
#include "logger/alarm_alerts.h"
#include "settings/settings.h"

namespace kaldo {

// Characters (code points), not bytes.
inline constexpr std::size_t ACK_NAME_MAX = ACKNOWLEDGER_MAX;
inline constexpr std::size_t ACK_COMMENT_MAX = 500;

// Why an acknowledgement is refused. ";" and quotes are fine (the alarm file
// quotes them); a line feed, a tab or another control character is not, nor
// text that is not UTF-8.
enum class AckRefusal {
  no_name,
  no_comment,
  name_too_long,
  comment_too_long,
  name_bad,
  comment_bad
};

// The catalogue key of the refusal's message ("{max}" for the too long ones).
std::string_view ack_refusal_key(AckRefusal refusal);
std::size_t ack_refusal_max(AckRefusal refusal);

// Leading and trailing blanks go; what is left must be there, short enough
// and of printable characters.
std::string ack_trimmed(std::string_view text);
std::optional<AckRefusal> check_acknowledgement(std::string_view who, std::string_view comment);

// The alarm file's name of what an alarm is about: "S2 ALARM_GORNY",
// "PRZYRZAD_UTRACONY", "BLAD_ZAPISU"... with " (ustąpił)" once it cleared.
std::string alarm_file_name(const Alarm& alarm);

// What someone acknowledged, when and why (after the checks: trimmed).
struct Acknowledgement {
  LocalTime time{};
  std::string who;
  std::string comment;
  std::vector<Alarm> alarms;  // those that were waiting
};

// The alarm file's description detail of an acknowledgement:
// "S2 ALARM_GORNY, PRZYRZAD_UTRACONY. Kto: <who>. Komentarz: <comment>".
std::string acknowledgement_detail(const Acknowledgement& ack);

}  // namespace kaldo
