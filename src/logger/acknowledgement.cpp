#include "logger/acknowledgement.h"

#include "common/utf8_text.h"
#include "model/alarm_kind.h"
#include "storage/day_columns.h"

namespace kaldo {

namespace {

bool blank(char c) { return c == ' '; }

std::string_view code_of(ProbeStatus status) {
  switch (status) {
    case ProbeStatus::alarm_high:
      return alarm_file_code(AlarmKind::alarm_high);
    case ProbeStatus::alarm_low:
      return alarm_file_code(AlarmKind::alarm_low);
    case ProbeStatus::missing:
      return alarm_file_code(AlarmKind::missing);
    case ProbeStatus::read_error:
      return alarm_file_code(AlarmKind::read_error);
    case ProbeStatus::none:
    case ProbeStatus::ok:
    case ProbeStatus::other:
      break;
  }
  return {};
}

}  // namespace

std::string_view ack_refusal_key(AckRefusal refusal) {
  switch (refusal) {
    case AckRefusal::no_name:
      return "ack_no_name";
    case AckRefusal::no_comment:
      return "ack_no_comment";
    case AckRefusal::name_too_long:
      return "ack_name_too_long";
    case AckRefusal::comment_too_long:
      return "ack_comment_too_long";
    case AckRefusal::name_bad:
      return "ack_name_bad";
    case AckRefusal::comment_bad:
      break;
  }
  return "ack_comment_bad";
}

std::size_t ack_refusal_max(AckRefusal refusal) {
  return refusal == AckRefusal::name_too_long ? ACK_NAME_MAX : ACK_COMMENT_MAX;
}

std::string ack_trimmed(std::string_view text) {
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return std::string(text);
}

std::optional<AckRefusal> check_acknowledgement(std::string_view who, std::string_view comment) {
  const std::string name = ack_trimmed(who);
  const std::string note = ack_trimmed(comment);
  if (!is_single_line_text(name)) return AckRefusal::name_bad;
  if (name.empty()) return AckRefusal::no_name;
  if (utf8_length(name) > ACK_NAME_MAX) return AckRefusal::name_too_long;
  if (!is_single_line_text(note)) return AckRefusal::comment_bad;
  if (note.empty()) return AckRefusal::no_comment;
  if (utf8_length(note) > ACK_COMMENT_MAX) return AckRefusal::comment_too_long;
  return std::nullopt;
}

std::string alarm_file_name(const Alarm& alarm) {
  std::string name;
  if (alarm.probe == INSTRUMENT_ALERT) {
    name = alarm_file_code(AlarmKind::instrument_lost);
  } else if (alarm.probe == RECORDING_ALERT) {
    name = alarm_file_code(alarm.not_saving == NotSaving::stopped ? AlarmKind::logging_stopped
                                                                  : AlarmKind::save_failed);
  } else {
    name = probe_label(alarm.probe);
    name += ' ';
    name += code_of(alarm.status);
  }
  if (alarm.cleared) name += " (ustąpił)";
  return name;
}

std::string acknowledgement_detail(const Acknowledgement& ack) {
  std::string alarms;
  for (const Alarm& alarm : ack.alarms) {
    if (!alarms.empty()) alarms += ", ";
    alarms += alarm_file_name(alarm);
  }
  return alarms + ". Kto: " + ack.who + ". Komentarz: " + ack.comment;
}

}  // namespace kaldo
