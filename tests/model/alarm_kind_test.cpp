// The alarm file's event kinds: what is written, and what a file's text
// maps back to.
#include "model/alarm_kind.h"

#include <gtest/gtest.h>

namespace kaldo {
namespace {

TEST(AlarmKind, FacesOfEveryKind) {
  const struct {
    AlarmKind kind;
    const char* code;
    const char* description;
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
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(alarm_file_code(c.kind), c.code);
    EXPECT_EQ(alarm_file_description(c.kind), c.description);
    EXPECT_EQ(alarm_catalogue_key(c.kind), c.key);
    EXPECT_EQ(alarm_entry_tag(c.kind), c.tag);
    EXPECT_EQ(parse_alarm_kind(c.code), c.kind);
  }
}

TEST(AlarmKind, OnlyTheExactCodesAreKnown) {
  // A newer version's kind, a code as some other program might spell it, the
  // probe status's text, a description.
  for (const char* text : {"", "NOWY_TYP", "alarm_gorny", " ALARM_GORNY", "ALARM_GORNY ",
                           "ALARM_GÓRNY", "ALARM GÓRNY", "BRAK SONDY", "Sonda nieobecna"})
    EXPECT_EQ(parse_alarm_kind(text), std::nullopt) << text;
}

TEST(EntryTag, NamesOfTheListsRowTags) {
  EXPECT_EQ(entry_tag_name(EntryTag::info), "info");
  EXPECT_EQ(entry_tag_name(EntryTag::warn), "warn");
  EXPECT_EQ(entry_tag_name(EntryTag::alarm), "alarm");
}

}  // namespace
}  // namespace kaldo
