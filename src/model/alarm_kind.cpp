/*
 * Keeps the alarm file's kinds in one table and answers lookups in it. Going from a kind to its
 * code, description, key, tag or status is an index by enum value; going from a code back to its
 * kind is a linear search. Beside the table, one function maps a status to its still-standing
 * kind, and another splits off what a row's description adds to the fixed text.
 */
#include "model/alarm_kind.h"

#include <array>

namespace kaldo {

namespace {

// One kind's entry. Its views refer to string literals, so the accessors can hand them out
// uncopied and they stay valid for the whole run.
struct Face {
  AlarmKind kind;
  std::string_view code;
  std::string_view description;
  std::string_view key;
  EntryTag tag;
  // ok marks an end, as for alarm_clear. none marks kinds about the program, the instrument,
  // saving or acknowledgement, which leave a probe's status as it was; standing_after relies on
  // this difference.
  ProbeStatus status;  // what the row says of its probe from then on
};

using S = ProbeStatus;
using T = EntryTag;

// The one table of the alarm file's kinds, in enum order: a face is found by
// its index. Codes are plain ASCII with underscores, as the first five.
constexpr std::array<Face, 22> FACES{{
    {AlarmKind::alarm_high, "ALARM_GORNY", "Przekroczenie alarmu górnego", "alarm_high_event",
     T::alarm, S::alarm_high},
    {AlarmKind::alarm_low, "ALARM_DOLNY", "Przekroczenie alarmu dolnego", "alarm_low_event",
     T::alarm, S::alarm_low},
    {AlarmKind::missing, "BRAK_SONDY", "Sonda nieobecna", "missing_event", T::warn, S::missing},
    {AlarmKind::read_error, "BLAD_ODCZYTU", "Sonda obecna, ale odczyt nieważny", "read_error_event",
     T::warn, S::read_error},
    {AlarmKind::alarm_clear, "ALARM_USTAPIL", "Temperatura wróciła do zakresu", "alarm_clear",
     T::info, S::ok},
    {AlarmKind::probe_back, "SONDA_WROCILA", "Sonda znów odczytywana", "rec_probe_back", T::info,
     S::ok},
    {AlarmKind::alarm_clear_at_start, "ALARM_USTAPIL_PRZY_STARCIE",
     "Temperatura w zakresie, stwierdzone przy starcie programu", "rec_alarm_clear_at_start",
     T::info, S::ok},
    {AlarmKind::probe_back_at_start, "SONDA_WROCILA_PRZY_STARCIE",
     "Sonda odczytywana, stwierdzone przy starcie programu", "rec_probe_back_at_start", T::info,
     S::ok},
    {AlarmKind::still_high, "TRWA_ALARM_GORNY", "Alarm górny trwa", "rec_still_high", T::alarm,
     S::alarm_high},
    {AlarmKind::still_low, "TRWA_ALARM_DOLNY", "Alarm dolny trwa", "rec_still_low", T::alarm,
     S::alarm_low},
    {AlarmKind::still_missing, "TRWA_BRAK_SONDY", "Sonda nadal nieobecna", "rec_still_missing",
     T::warn, S::missing},
    {AlarmKind::still_read_error, "TRWA_BLAD_ODCZYTU", "Odczyt sondy nadal nieważny",
     "rec_still_read_error", T::warn, S::read_error},
    {AlarmKind::instrument_lost, "PRZYRZAD_UTRACONY", "Utracono połączenie z przyrządem",
     "rec_instrument_lost", T::alarm, S::none},
    {AlarmKind::instrument_found, "PRZYRZAD_ODNALEZIONY", "Przyrząd odnaleziony ponownie",
     "rec_instrument_found", T::info, S::none},
    {AlarmKind::logging_stopped, "ZAPIS_ZATRZYMANY", "Zapis zatrzymany przez użytkownika",
     "rec_logging_stopped", T::warn, S::none},
    {AlarmKind::logging_started, "ZAPIS_URUCHOMIONY", "Zapis uruchomiony przez użytkownika",
     "rec_logging_started", T::info, S::none},
    {AlarmKind::save_failed, "BLAD_ZAPISU", "Odczyty nie są zapisywane", "rec_save_failed",
     T::alarm, S::none},
    {AlarmKind::save_resumed, "ZAPIS_PRZYWROCONY", "Zapis przywrócony, niezapisane odczyty",
     "rec_save_resumed", T::info, S::none},
    {AlarmKind::program_started, "START_PROGRAMU", "Program uruchomiony", "rec_program_started",
     T::info, S::none},
    {AlarmKind::program_started_unclean, "START_PO_AWARII",
     "Program uruchomiony po nieprawidłowym zakończeniu", "rec_program_started_unclean", T::warn,
     S::none},
    {AlarmKind::program_ended, "KONIEC_PROGRAMU", "Program zakończony", "rec_program_ended",
     T::info, S::none},
    {AlarmKind::acknowledged, "POTWIERDZENIE", "Alarmy potwierdzone", "rec_acknowledged", T::info,
     S::none},
}};

// Entry i must hold the kind whose value is i. An array size raised without a new entry fails as
// well, because the empty last entry has kind value 0. A new kind therefore needs its entry at the
// same position as in the enum.
constexpr bool in_enum_order() {
  for (std::size_t i = 0; i < FACES.size(); ++i) {
    if (static_cast<std::size_t>(FACES[i].kind) != i) return false;
  }
  return true;
}
// Evaluated at compile time, so a misplaced entry stops the build instead of giving one kind the
// code of another.
static_assert(in_enum_order());

// The index is not checked: the kind must have an entry in the table, so a number read from
// outside must not be cast to AlarmKind and passed here.
const Face& face(AlarmKind kind) { return FACES[static_cast<std::size_t>(kind)]; }

}  // namespace

std::string_view alarm_file_code(AlarmKind kind) { return face(kind).code; }

std::string_view alarm_file_description(AlarmKind kind) { return face(kind).description; }

std::string_view alarm_catalogue_key(AlarmKind kind) { return face(kind).key; }

EntryTag alarm_entry_tag(AlarmKind kind) { return face(kind).tag; }

// The match is exact, case included. An unknown code gives nothing, which leaves the caller to
// decide what such a row means.
std::optional<AlarmKind> parse_alarm_kind(std::string_view code) {
  for (const Face& f : FACES) {
    if (f.code == code) return f.kind;
  }
  return std::nullopt;
}

ProbeStatus alarm_kind_status(AlarmKind kind) { return face(kind).status; }

// Only alarms and faults can go on standing. file_transition takes the empty result as its sign
// that an unchanged status needs no row.
std::optional<AlarmKind> still_standing_kind(ProbeStatus status) {
  switch (status) {
    case ProbeStatus::alarm_high:
      return AlarmKind::still_high;
    case ProbeStatus::alarm_low:
      return AlarmKind::still_low;
    case ProbeStatus::missing:
      return AlarmKind::still_missing;
    case ProbeStatus::read_error:
      return AlarmKind::still_read_error;
    case ProbeStatus::none:
    case ProbeStatus::ok:
    case ProbeStatus::other:
      break;
  }
  return std::nullopt;
}

// For program_ended, "Program zakończony: abc" gives "abc", while the bare description or any
// other text gives an empty view. A detail points into the description passed in, so it must not
// outlive that text.
std::string_view alarm_row_detail(AlarmKind kind, std::string_view description) {
  const std::string_view own = alarm_file_description(kind);
  // Sizes are in bytes, on both sides alike, so the Polish letters need no special care. A text
  // ending right after the colon and space passes too, with an empty detail.
  if (description.size() >= own.size() + 2 && description.starts_with(own) &&
      description.substr(own.size(), 2) == ": ")
    return description.substr(own.size() + 2);
  return {};
}

}  // namespace kaldo
