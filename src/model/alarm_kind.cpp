#include "model/alarm_kind.h"

#include <array>

namespace kaldo {

namespace {

struct Face {
  AlarmKind kind;
  std::string_view code;
  std::string_view description;
  std::string_view key;
  EntryTag tag;
};

// In enum order: a face is found by its index.
constexpr std::array<Face, 5> FACES{{
    {AlarmKind::alarm_high, "ALARM_GORNY", "Przekroczenie alarmu górnego", "alarm_high_event",
     EntryTag::alarm},
    {AlarmKind::alarm_low, "ALARM_DOLNY", "Przekroczenie alarmu dolnego", "alarm_low_event",
     EntryTag::alarm},
    {AlarmKind::missing, "BRAK_SONDY", "Sonda nieobecna", "missing_event", EntryTag::warn},
    {AlarmKind::read_error, "BLAD_ODCZYTU", "Sonda obecna, ale odczyt nieważny", "read_error_event",
     EntryTag::warn},
    {AlarmKind::alarm_clear, "ALARM_USTAPIL", "Temperatura wróciła do zakresu", "alarm_clear",
     EntryTag::info},
}};

constexpr bool in_enum_order() {
  for (std::size_t i = 0; i < FACES.size(); ++i) {
    if (static_cast<std::size_t>(FACES[i].kind) != i) return false;
  }
  return true;
}
static_assert(in_enum_order());

const Face& face(AlarmKind kind) { return FACES[static_cast<std::size_t>(kind)]; }

}  // namespace

std::string_view alarm_file_code(AlarmKind kind) { return face(kind).code; }

std::string_view alarm_file_description(AlarmKind kind) { return face(kind).description; }

std::string_view alarm_catalogue_key(AlarmKind kind) { return face(kind).key; }

EntryTag alarm_entry_tag(AlarmKind kind) { return face(kind).tag; }

std::optional<AlarmKind> parse_alarm_kind(std::string_view code) {
  for (const Face& f : FACES) {
    if (f.code == code) return f.kind;
  }
  return std::nullopt;
}

}  // namespace kaldo
