// The alarm file's event kinds: what is written, and what a file's text
// maps back to.
#include "model/alarm_kind.h"

#include <gtest/gtest.h>

#include <string_view>
#include <utility>

#include "i18n/i18n.h"

namespace kaldo {
namespace {

// Pins down the forms an alarm kind takes: the code and description for the file, the catalogue
// key, the tag of a list row and the probe status it implies. The code is also mapped back, so a
// kind must survive being written and read. Further tests cover the detail that may follow a
// description and the texts that must not be recognised. The calls are plain lookups with no state
// shared between the tests. A new kind is covered once it has a row in the first table, as the
// loop runs over those rows alone.
TEST(AlarmKind, FacesOfEveryKind) {
  const struct {
    AlarmKind kind;
    // Has to differ for each kind, since parse_alarm_kind finds the kind again from this text
    // alone.
    const char* code;
    // The same wording is what a row's text must begin with for alarm_row_detail to find a detail
    // after it.
    const char* description;
    // Must have a German text: the loop rejects a key that tr gives back unchanged.
    const char* key;
    EntryTag tag;
  } cases[] = {
      {AlarmKind::alarm_high, "ALARM_GORNY", "Przekroczenie alarmu górnego", "alarm_high_event",
       EntryTag::alarm},
      {AlarmKind::alarm_low, "ALARM_DOLNY", "Przekroczenie alarmu dolnego", "alarm_low_event",
       EntryTag::alarm},
      {AlarmKind::missing, "BRAK_SONDY", "Sonda nieobecna", "missing_event", EntryTag::warn},
      {AlarmKind::read_error, "BLAD_ODCZYTU", "Sonda obecna, ale odczyt nieważny",
       "read_error_event", EntryTag::warn},
      {AlarmKind::alarm_clear, "ALARM_USTAPIL", "Temperatura wróciła do zakresu", "alarm_clear",
       EntryTag::info},
      {AlarmKind::probe_back, "SONDA_WROCILA", "Sonda znów odczytywana", "rec_probe_back",
       EntryTag::info},
      {AlarmKind::alarm_clear_at_start, "ALARM_USTAPIL_PRZY_STARCIE",
       "Temperatura w zakresie, stwierdzone przy starcie programu", "rec_alarm_clear_at_start",
       EntryTag::info},
      {AlarmKind::probe_back_at_start, "SONDA_WROCILA_PRZY_STARCIE",
       "Sonda odczytywana, stwierdzone przy starcie programu", "rec_probe_back_at_start",
       EntryTag::info},
      {AlarmKind::still_high, "TRWA_ALARM_GORNY", "Alarm górny trwa", "rec_still_high",
       EntryTag::alarm},
      {AlarmKind::still_low, "TRWA_ALARM_DOLNY", "Alarm dolny trwa", "rec_still_low",
       EntryTag::alarm},
      {AlarmKind::still_missing, "TRWA_BRAK_SONDY", "Sonda nadal nieobecna", "rec_still_missing",
       EntryTag::warn},
      {AlarmKind::still_read_error, "TRWA_BLAD_ODCZYTU", "Odczyt sondy nadal nieważny",
       "rec_still_read_error", EntryTag::warn},
      {AlarmKind::instrument_lost, "PRZYRZAD_UTRACONY", "Utracono połączenie z przyrządem",
       "rec_instrument_lost", EntryTag::alarm},
      {AlarmKind::instrument_found, "PRZYRZAD_ODNALEZIONY", "Przyrząd odnaleziony ponownie",
       "rec_instrument_found", EntryTag::info},
      {AlarmKind::logging_stopped, "ZAPIS_ZATRZYMANY", "Zapis zatrzymany przez użytkownika",
       "rec_logging_stopped", EntryTag::warn},
      {AlarmKind::logging_started, "ZAPIS_URUCHOMIONY", "Zapis uruchomiony przez użytkownika",
       "rec_logging_started", EntryTag::info},
      {AlarmKind::save_failed, "BLAD_ZAPISU", "Odczyty nie są zapisywane", "rec_save_failed",
       EntryTag::alarm},
      {AlarmKind::save_resumed, "ZAPIS_PRZYWROCONY", "Zapis przywrócony, niezapisane odczyty",
       "rec_save_resumed", EntryTag::info},
      {AlarmKind::program_started, "START_PROGRAMU", "Program uruchomiony", "rec_program_started",
       EntryTag::info},
      {AlarmKind::program_started_unclean, "START_PO_AWARII",
       "Program uruchomiony po nieprawidłowym zakończeniu", "rec_program_started_unclean",
       EntryTag::warn},
      {AlarmKind::program_ended, "KONIEC_PROGRAMU", "Program zakończony", "rec_program_ended",
       EntryTag::info},
      {AlarmKind::acknowledged, "POTWIERDZENIE", "Alarmy potwierdzone", "rec_acknowledged",
       EntryTag::info},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(alarm_file_code(c.kind), c.code);
    EXPECT_EQ(alarm_file_description(c.kind), c.description);
    EXPECT_EQ(alarm_catalogue_key(c.kind), c.key);
    EXPECT_EQ(alarm_entry_tag(c.kind), c.tag);
    // The way back from the file. If two kinds shared a code, at least one of them would fail
    // here.
    EXPECT_EQ(parse_alarm_kind(c.code), c.kind);
    // A plain ASCII code, no ";" nor quote in the description: both stay
    // unquoted in the file.
    for (const char ch : std::string_view(c.code))
      EXPECT_TRUE((ch >= 'A' && ch <= 'Z') || ch == '_') << c.code;
    // A line break is refused along with the separator and the quote, as it would split one row
    // over two lines.
    EXPECT_EQ(std::string_view(c.description).find_first_of(";\"\n"), std::string_view::npos);
    // Every screen names it.
    EXPECT_NE(tr("DE", c.key), c.key);
  }
}

// What a row of each kind says of its probe, read back at a start.
TEST(AlarmKind, WhatARowSaysOfItsProbe) {
  using S = ProbeStatus;
  // The kind that begins a state and the one that says it still stands give the same status, so
  // either row tells how the probe was last left. Both ways of clearing and both ways of coming
  // back give ok. Kinds about the instrument, the program, logging or an acknowledgement give
  // none, as they do not describe the state of one probe.
  const std::pair<AlarmKind, ProbeStatus> cases[] = {
      {AlarmKind::alarm_high, S::alarm_high}, {AlarmKind::still_high, S::alarm_high},
      {AlarmKind::alarm_low, S::alarm_low},   {AlarmKind::still_low, S::alarm_low},
      {AlarmKind::missing, S::missing},       {AlarmKind::still_missing, S::missing},
      {AlarmKind::read_error, S::read_error}, {AlarmKind::still_read_error, S::read_error},
      {AlarmKind::alarm_clear, S::ok},        {AlarmKind::alarm_clear_at_start, S::ok},
      {AlarmKind::probe_back, S::ok},         {AlarmKind::probe_back_at_start, S::ok},
      {AlarmKind::instrument_lost, S::none},  {AlarmKind::acknowledged, S::none},
      {AlarmKind::program_started, S::none},  {AlarmKind::logging_stopped, S::none},
  };
  for (const auto& [kind, status] : cases)
    EXPECT_EQ(alarm_kind_status(kind), status) << alarm_file_code(kind);
  // The opposite way, from a status to the kind that restates it. The result is an optional
  // because ok and none have nothing that could still stand.
  EXPECT_EQ(still_standing_kind(S::alarm_high), AlarmKind::still_high);
  EXPECT_EQ(still_standing_kind(S::read_error), AlarmKind::still_read_error);
  EXPECT_EQ(still_standing_kind(S::ok), std::nullopt);
  EXPECT_EQ(still_standing_kind(S::none), std::nullopt);
}

// The detail is what follows the kind's exact description, a colon and a space. So "niezapisane
// odczyty: 3" yields "3", while "niezapisane odczyty:3" yields nothing. The cut comes right after
// the known description, so later colons stay in the detail, as in "Kto: A: B".
TEST(AlarmKind, TheDetailARowAddsToItsDescription) {
  const struct {
    AlarmKind kind;
    const char* description;
    // Empty when the row holds the bare description and also when the wording does not match, so
    // the result alone does not tell the two apart.
    const char* detail;
  } cases[] = {
      {AlarmKind::save_resumed, "Zapis przywrócony, niezapisane odczyty: 3", "3"},
      {AlarmKind::save_resumed, "Zapis przywrócony, niezapisane odczyty", ""},
      {AlarmKind::save_resumed, "Zapis przywrócony, niezapisane odczyty:3", ""},
      {AlarmKind::acknowledged, "Alarmy potwierdzone: S1 ALARM_GORNY. Kto: A: B",
       "S1 ALARM_GORNY. Kto: A: B"},
      // Another wording (another version, another program) adds nothing.
      {AlarmKind::alarm_high, "x", ""},
      {AlarmKind::alarm_high, "", ""},
      {AlarmKind::alarm_high, "Przekroczenie", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(alarm_row_detail(c.kind, c.description), c.detail) << c.description;
}

// The whole text must match, with no trimming and no folding of case or Polish letters: a space
// before or after, lower case, or GÓRNY for GORNY each give an empty optional. Whoever reads a
// code from a file has to test the result before using it.
TEST(AlarmKind, OnlyTheExactCodesAreKnown) {
  // A newer version's kind, a code as some other program might spell it, the
  // probe status's text, a description.
  for (const char* text : {"", "NOWY_TYP", "alarm_gorny", " ALARM_GORNY", "ALARM_GORNY ",
                           "ALARM_GÓRNY", "ALARM GÓRNY", "BRAK SONDY", "Sonda nieobecna"})
    EXPECT_EQ(parse_alarm_kind(text), std::nullopt) << text;
}

// The names are compared as text, so a changed spelling fails here even when the enum itself stays
// the same.
TEST(EntryTag, NamesOfTheListsRowTags) {
  EXPECT_EQ(entry_tag_name(EntryTag::info), "info");
  EXPECT_EQ(entry_tag_name(EntryTag::warn), "warn");
  EXPECT_EQ(entry_tag_name(EntryTag::alarm), "alarm");
}

}  // namespace
}  // namespace kaldo
