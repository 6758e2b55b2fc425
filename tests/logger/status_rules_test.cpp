// The probe status rules and the transition table, without a window.
#include "logger/status_rules.h"

#include <gtest/gtest.h>

#include "model/probe_status.h"
#include "readings.h"

namespace kaldo::testing {
namespace {

constexpr auto NONE = ProbeStatus::none;
constexpr auto OK = ProbeStatus::ok;
constexpr auto HIGH = ProbeStatus::alarm_high;
constexpr auto LOW = ProbeStatus::alarm_low;
constexpr auto MISSING = ProbeStatus::missing;
constexpr auto READ_ERROR = ProbeStatus::read_error;

TEST(StatusRules, EvaluatesOneProbe) {
  const struct {
    std::optional<double> t;
    bool present;
    bool valid;
    AlarmSetting alarm;
    ProbeStatus expected;
  } cases[] = {
      {25.0, false, true, {}, MISSING},
      {std::nullopt, false, false, {}, MISSING},
      {25.0, true, false, {}, READ_ERROR},
      {std::nullopt, true, true, {}, READ_ERROR},
      {1000.0, true, true, {}, OK},  // both thresholds off
      {-50.0, true, true, {}, OK},
      {40.0, true, true, {false, 0, true, 40.0}, HIGH},  // equal to the threshold
      {39.99, true, true, {false, 0, true, 40.0}, OK},
      {10.0, true, true, {true, 10.0, false, 0}, LOW},
      {10.01, true, true, {true, 10.0, false, 0}, OK},
      {45.0, true, true, {true, 50.0, true, 40.0}, HIGH},  // both met: high wins
      {45.0, true, true, {true, 50.0, false, 40.0}, LOW},  // high threshold off
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << (c.t ? *c.t : -999) << " " << c.present << c.valid);
    EXPECT_EQ(evaluate_status(c.t, c.present, c.valid, c.alarm), c.expected);
    // The same through the whole reading, on probe S6.
    ProbeReadings r = eight_readings(std::vector<double>(8, 20.0));
    r.set(5, c.t, c.present, c.valid);
    std::vector<AlarmSetting> alarms(8);
    alarms[5] = c.alarm;
    const auto all = evaluate_statuses(r, alarms);
    EXPECT_EQ(all[5], c.expected);
    EXPECT_EQ(all[0], OK);
  }
}

TEST(StatusRules, ProbesTheReadingDoesNotReportAreMissing) {
  const auto statuses =
      evaluate_statuses(readings_of({21.0, 22.0}, {true, true, true}, {true}), {});
  EXPECT_EQ(statuses, (std::array<ProbeStatus, 8>{OK, READ_ERROR, READ_ERROR, MISSING, MISSING,
                                                  MISSING, MISSING, MISSING}));
}

TEST(StatusRules, RowLooks) {
  const struct {
    ProbeStatus status;
    const char* text;
    RowLook look;
  } cases[] = {{OK, "OK", RowLook::ok},
               {NONE, "", RowLook::ok},
               {HIGH, "ALARM GÓRNY", RowLook::alarm},
               {LOW, "ALARM DOLNY", RowLook::alarm},
               {MISSING, "BRAK SONDY", RowLook::missing},
               {READ_ERROR, "BŁĄD ODCZYTU", RowLook::invalid},
               {ProbeStatus::other, "ALARM X", RowLook::alarm},
               {ProbeStatus::other, "custom", RowLook::ok},
               {ProbeStatus::other, " ALARM", RowLook::ok}};
  for (const auto& c : cases) EXPECT_EQ(status_look(c.status, c.text), c.look) << c.text;
}

TEST(StatusRules, TransitionTable) {
  const AlarmSetting alarm{true, 5.0, true, 30.0};
  const struct {
    ProbeStatus before;
    ProbeStatus now;
    const char* key;  // nullptr: nothing reported
    EntryTag tag;
    const char* kind;
    std::optional<double> threshold;
    const char* description;
  } cases[] = {
      {NONE, HIGH, "alarm_high_event", EntryTag::alarm, "ALARM_GORNY", 30.0,
       "Przekroczenie alarmu górnego"},
      {OK, HIGH, "alarm_high_event", EntryTag::alarm, "ALARM_GORNY", 30.0, nullptr},
      {LOW, HIGH, "alarm_high_event", EntryTag::alarm, "ALARM_GORNY", 30.0, nullptr},
      {NONE, LOW, "alarm_low_event", EntryTag::alarm, "ALARM_DOLNY", 5.0,
       "Przekroczenie alarmu dolnego"},
      {HIGH, LOW, "alarm_low_event", EntryTag::alarm, "ALARM_DOLNY", 5.0, nullptr},
      {OK, MISSING, "missing_event", EntryTag::warn, "BRAK_SONDY", std::nullopt, "Sonda nieobecna"},
      {READ_ERROR, MISSING, "missing_event", EntryTag::warn, "BRAK_SONDY", std::nullopt, nullptr},
      {HIGH, MISSING, "missing_event", EntryTag::warn, "BRAK_SONDY", std::nullopt, nullptr},
      {NONE, MISSING, nullptr, EntryTag::info, nullptr, std::nullopt, nullptr},
      {NONE, READ_ERROR, "read_error_event", EntryTag::warn, "BLAD_ODCZYTU", std::nullopt,
       "Sonda obecna, ale odczyt nieważny"},
      {MISSING, READ_ERROR, "read_error_event", EntryTag::warn, "BLAD_ODCZYTU", std::nullopt,
       nullptr},
      {HIGH, OK, "alarm_clear", EntryTag::info, "ALARM_USTAPIL", std::nullopt,
       "Temperatura wróciła do zakresu"},
      {LOW, OK, "alarm_clear", EntryTag::info, "ALARM_USTAPIL", std::nullopt, nullptr},
      {NONE, OK, nullptr, EntryTag::info, nullptr, std::nullopt, nullptr},
      // Back from a fault, as from an alarm: the file says the episode ended.
      {MISSING, OK, "rec_probe_back", EntryTag::info, "SONDA_WROCILA", std::nullopt,
       "Sonda znów odczytywana"},
      {READ_ERROR, OK, "rec_probe_back", EntryTag::info, "SONDA_WROCILA", std::nullopt, nullptr},
      {HIGH, HIGH, nullptr, EntryTag::info, nullptr, std::nullopt, nullptr},
      {OK, OK, nullptr, EntryTag::info, nullptr, std::nullopt, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << status_file_text(c.before) << " -> " << status_file_text(c.now));
    const auto t = alarm_transition(c.now, c.before, alarm);
    ASSERT_EQ(t.has_value(), c.key != nullptr);
    if (!t) continue;
    EXPECT_EQ(t->entry_key, c.key);
    EXPECT_EQ(t->tag, c.tag);
    EXPECT_EQ(t->kind, c.kind);
    EXPECT_EQ(t->threshold, c.threshold);
    if (c.description) {
      EXPECT_EQ(t->description, c.description);
    }
  }
}

// The alarm file's row of a probe against what the file last said of it:
// with a head (a new file, logging again, the program's start) what still
// stands is said once as standing, never as beginning, and at the start what
// ended while nothing ran is marked as found then.
TEST(StatusRules, FileTransitionsWithAndWithoutAHead) {
  const AlarmSetting alarm{true, 5.0, true, 30.0};
  const auto none = FileHead::none;
  const auto restate = FileHead::restate;
  const auto start = FileHead::at_start;
  const struct {
    ProbeStatus before;
    ProbeStatus now;
    FileHead head;
    const char* kind;  // nullptr: no row
    std::optional<double> threshold;
  } cases[] = {
      {HIGH, HIGH, none, nullptr, std::nullopt},
      {HIGH, HIGH, restate, "TRWA_ALARM_GORNY", 30.0},
      {HIGH, HIGH, start, "TRWA_ALARM_GORNY", 30.0},
      {LOW, LOW, restate, "TRWA_ALARM_DOLNY", 5.0},
      {MISSING, MISSING, restate, "TRWA_BRAK_SONDY", std::nullopt},
      {READ_ERROR, READ_ERROR, start, "TRWA_BLAD_ODCZYTU", std::nullopt},
      {OK, OK, restate, nullptr, std::nullopt},
      {NONE, NONE, start, nullptr, std::nullopt},
      // Ended while nothing ran: found at the start; otherwise as it happens.
      {HIGH, OK, start, "ALARM_USTAPIL_PRZY_STARCIE", std::nullopt},
      {LOW, OK, start, "ALARM_USTAPIL_PRZY_STARCIE", std::nullopt},
      {MISSING, OK, start, "SONDA_WROCILA_PRZY_STARCIE", std::nullopt},
      {READ_ERROR, OK, start, "SONDA_WROCILA_PRZY_STARCIE", std::nullopt},
      {HIGH, OK, restate, "ALARM_USTAPIL", std::nullopt},
      {MISSING, OK, restate, "SONDA_WROCILA", std::nullopt},
      // Another alarm or fault is that one beginning, with or without a head.
      {HIGH, LOW, start, "ALARM_DOLNY", 5.0},
      {HIGH, MISSING, start, "BRAK_SONDY", std::nullopt},
      {OK, HIGH, start, "ALARM_GORNY", 30.0},
      {NONE, HIGH, start, "ALARM_GORNY", 30.0},
      {NONE, MISSING, start, nullptr, std::nullopt},
      {NONE, OK, start, nullptr, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << status_file_text(c.before) << " -> " << status_file_text(c.now) << " head "
                 << static_cast<int>(c.head));
    const auto t = file_transition(c.now, c.before, alarm, c.head);
    ASSERT_EQ(t.has_value(), c.kind != nullptr);
    if (!t) continue;
    EXPECT_EQ(t->kind, c.kind);
    EXPECT_EQ(t->threshold, c.threshold);
    EXPECT_EQ(t->description, alarm_file_description(*parse_alarm_kind(c.kind)));
  }
}

}  // namespace
}  // namespace kaldo::testing
