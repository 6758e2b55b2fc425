// The kinds of event an alarm file records. The enum is what the program
// works with; the code and the Polish description written in the file, the
// catalogue key of the event list's text and the entry's tag are its faces.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "model/entry_tag.h"

namespace kaldo {

enum class AlarmKind : std::uint8_t {
  alarm_high,   // "ALARM_GORNY"
  alarm_low,    // "ALARM_DOLNY"
  missing,      // "BRAK_SONDY"
  read_error,   // "BLAD_ODCZYTU"
  alarm_clear,  // "ALARM_USTAPIL"
};

// The code in the file's kind column: "ALARM_GORNY", ...
std::string_view alarm_file_code(AlarmKind kind);
// The file's description column: "Przekroczenie alarmu górnego", ...
std::string_view alarm_file_description(AlarmKind kind);
// The catalogue key of the event list's text: "alarm_high_event", ...
std::string_view alarm_catalogue_key(AlarmKind kind);
// alarm for the two alarms, warn for a missing probe and a read error,
// info for the return from an alarm.
EntryTag alarm_entry_tag(AlarmKind kind);

// The kind of a file code, exactly as written; nothing for any other text
// (a kind this version does not know).
std::optional<AlarmKind> parse_alarm_kind(std::string_view code);

}  // namespace kaldo
