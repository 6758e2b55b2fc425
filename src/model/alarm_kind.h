// The kinds of event an alarm file records. The enum is what the program
// works with; the code and the Polish description written in the file, the
// catalogue key of the event list's text and the entry's tag are its faces.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "model/entry_tag.h"
#include "model/probe_status.h"

namespace kaldo {

enum class AlarmKind : std::uint8_t {
  alarm_high,   // "ALARM_GORNY"
  alarm_low,    // "ALARM_DOLNY"
  missing,      // "BRAK_SONDY"
  read_error,   // "BLAD_ODCZYTU"
  alarm_clear,  // "ALARM_USTAPIL"
  // A probe read again after it was missing or unreadable.
  probe_back,  // "SONDA_WROCILA"
  // An alarm of the last run that had ended by the time this run read the
  // probe again: found at the start, not seen as it happened.
  alarm_clear_at_start,  // "ALARM_USTAPIL_PRZY_STARCIE"
  probe_back_at_start,   // "SONDA_WROCILA_PRZY_STARCIE"
  // At the head of an alarm file (a new day, folder or file, a start of the
  // program or of logging): the alarm began earlier and still stands. Not a
  // new alarm.
  still_high,               // "TRWA_ALARM_GORNY"
  still_low,                // "TRWA_ALARM_DOLNY"
  still_missing,            // "TRWA_BRAK_SONDY"
  still_read_error,         // "TRWA_BLAD_ODCZYTU"
  instrument_lost,          // "PRZYRZAD_UTRACONY"
  instrument_found,         // "PRZYRZAD_ODNALEZIONY"
  logging_stopped,          // "ZAPIS_ZATRZYMANY"
  logging_started,          // "ZAPIS_URUCHOMIONY"
  save_failed,              // "BLAD_ZAPISU"
  save_resumed,             // "ZAPIS_PRZYWROCONY", the count of readings not written
  program_started,          // "START_PROGRAMU"
  program_started_unclean,  // "START_PO_AWARII": the run before did not close in order
  program_ended,            // "KONIEC_PROGRAMU"
  acknowledged,             // "POTWIERDZENIE": who, the alarms, the comment
};

// The code in the file's kind column: "ALARM_GORNY", ...
std::string_view alarm_file_code(AlarmKind kind);
// The file's description column: "Przekroczenie alarmu górnego", ... A row
// may add to it ": " and what it is about (a count, a name), which
// alarm_row_detail gives back.
std::string_view alarm_file_description(AlarmKind kind);
// The catalogue key of the event list's text: "alarm_high_event", ...
std::string_view alarm_catalogue_key(AlarmKind kind);
// alarm for what needs a person (the two alarms, a lost instrument, rows
// not written), warn for a probe missing or unreadable and for gaps in the
// record, info for the rest.
EntryTag alarm_entry_tag(AlarmKind kind);

// The kind of a file code, exactly as written; nothing for any other text
// (a kind this version does not know).
std::optional<AlarmKind> parse_alarm_kind(std::string_view code);

// What a row of this kind says about its probe from then on: the alarm or
// fault it marks as standing, ok when it ends one, none when it says nothing
// of the probe.
ProbeStatus alarm_kind_status(AlarmKind kind);

// The "still standing" kind of a probe status that alerts; nothing for the
// others.
std::optional<AlarmKind> still_standing_kind(ProbeStatus status);

// The part of a row's description after its kind's own text and ": ";
// nothing when it does not begin so (another wording is not shown: the
// kind's own text is, in the language of the screen).
std::string_view alarm_row_detail(AlarmKind kind, std::string_view description);

}  // namespace kaldo
