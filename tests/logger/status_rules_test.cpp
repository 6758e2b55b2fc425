// The probe status rules and the transition table, without a window.
#include "logger/status_rules.h"

#include <gtest/gtest.h>

#include <tuple>
#include <utility>
#include <vector>

#include "model/probe_status.h"
#include "readings.h"

namespace kaldo::testing {
namespace {

// Checks how one probe's reading becomes a status, how a status is held over time, and how a
// change of status becomes a reported entry or a row of the alarm file. Tables of cases run in
// loops, with a trace that names the failing row. Plain evaluation looks at a single reading; held
// evaluation also takes a time and an AlarmHold that passes from one reading to the next, so its
// readings come in time order. The transition tests then feed pairs of before and now, with an
// alarm setting that supplies the reported threshold.
constexpr auto NONE = ProbeStatus::none;
constexpr auto OK = ProbeStatus::ok;
constexpr auto HIGH = ProbeStatus::alarm_high;
constexpr auto LOW = ProbeStatus::alarm_low;
constexpr auto MISSING = ProbeStatus::missing;
constexpr auto READ_ERROR = ProbeStatus::read_error;

// The order of the checks matters: absence is decided first, then an invalid or lacking value,
// then the high threshold, then the low one. So 25.0 marked valid on an absent probe is still
// MISSING, and a present, valid probe without a value is READ_ERROR. Thresholds are inclusive:
// 40.0 at a high of 40.0 is HIGH, 39.99 is OK.
TEST(StatusRules, EvaluatesOneProbe) {
  const struct {
    std::optional<double> t;
    bool present;
    bool valid;
    // Filled in the order low switch, low threshold, high switch, high threshold. Empty braces
    // leave both switches off, which is why 1000.0 and -50.0 come out OK.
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
    // Prints -999 when there is no temperature, because an empty optional must not be
    // dereferenced.
    SCOPED_TRACE(::testing::Message() << (c.t ? *c.t : -999) << " " << c.present << c.valid);
    EXPECT_EQ(evaluate_status(c.t, c.present, c.valid, c.alarm), c.expected);
    // The same through the whole reading, on probe S6.
    ProbeReadings r = eight_readings(std::vector<double>(8, 20.0));
    // Index 5 is S6, since the array counts from zero. The other seven probes stay at 20.0 with
    // default alarms, so the check on index 0 shows that a fault or alarm of S6 does not spread.
    r.set(5, c.t, c.present, c.valid);
    std::vector<AlarmSetting> alarms(8);
    alarms[5] = c.alarm;
    const auto all = evaluate_statuses(r, alarms);
    EXPECT_EQ(all[5], c.expected);
    EXPECT_EQ(all[0], OK);
  }
}

TEST(StatusRules, ProbesTheReadingDoesNotReportAreMissing) {
  // The three lists differ in length: two temperatures, three present flags, one valid flag. S1
  // has all three and is OK. S2 lacks the valid flag and S3 the temperature as well, so both are
  // READ_ERROR. From S4 on no presence is given, which counts as MISSING. The empty alarm list is
  // accepted and raises no alarm here.
  const auto statuses =
      evaluate_statuses(readings_of({21.0, 22.0}, {true, true, true}, {true}), {});
  EXPECT_EQ(statuses, (std::array<ProbeStatus, 8>{OK, READ_ERROR, READ_ERROR, MISSING, MISSING,
                                                  MISSING, MISSING, MISSING}));
}

// The text decides for ProbeStatus::other: it looks like an alarm when it begins with ALARM, so
// "ALARM X" does, and " ALARM" with its leading space does not. NONE has the same look as OK.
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

// What is reported depends on the pair, not on the new status alone. NONE to MISSING is silent,
// while OK to MISSING is reported, and so is NONE to READ_ERROR. An unchanged status gives
// nothing, and neither does NONE to OK, as nothing has ended.
TEST(StatusRules, TransitionTable) {
  // Two different values let a row tell which threshold was reported: 30.0 for a high alarm, 5.0
  // for a low one.
  const AlarmSetting alarm{true, 5.0, true, 30.0};
  const struct {
    ProbeStatus before;
    ProbeStatus now;
    const char* key;  // nullptr: nothing reported
    EntryTag tag;
    const char* kind;
    // Set when an alarm begins; faults, clearing and a probe's return carry none.
    std::optional<double> threshold;
    // Here nullptr means that the text is not compared, unlike a null key, which means that no
    // transition is expected. One row per kind checks the wording.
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
    // The new status goes first and the old one second, the reverse of the order in the rows.
    const auto t = alarm_transition(c.now, c.before, alarm);
    // An ASSERT, since the lines below dereference t. A mismatch ends the whole test and leaves
    // the later rows unrun. Past the continue, both t and the row's key and kind are set.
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

// A run of readings of one present probe, each at its time (seconds), against
// one setting; the statuses they get, the delay and hysteresis moved on.
std::vector<ProbeStatus> held_run(const AlarmSetting& alarm,
                                  std::vector<std::pair<double, std::optional<double>>> readings) {
  // One hold serves the whole run, so each call sees what the earlier ones left in it; being
  // local, it keeps separate runs apart. A reading without a temperature is passed as present but
  // invalid, so it gives READ_ERROR and not MISSING.
  AlarmHold hold;
  std::vector<ProbeStatus> out;
  for (const auto& [at, t] : readings)
    out.push_back(evaluate_held_status(t, true, t.has_value(), alarm, at, hold));
  return out;
}

// The delay and hysteresis keep their defaults, and then the held status must equal the plain one
// whatever came before. The sequence jumps straight from HIGH to LOW (8.0, then 2.0) and from LOW
// to HIGH (1.0, then 9.0), which must not pause at OK.
TEST(StatusRules, WithoutDelayAndHysteresisTheHeldRulesAreTodays) {
  // Every reading of the plain table, one after another and each alone.
  const AlarmSetting both{true, 2.0, true, 8.0};
  const std::optional<double> temps[] = {5.0,  8.0, 7.99, 8.0,          2.0,
                                         2.01, 1.0, 9.0,  std::nullopt, 5.0};
  AlarmHold hold;
  double at = 0.0;
  for (const auto& t : temps) {
    SCOPED_TRACE(t ? *t : -999.0);
    // Has no history, while hold carries that of the earlier readings. That both agree with the
    // plain status shows that history has no influence here.
    AlarmHold fresh;
    const ProbeStatus plain = evaluate_status(t, true, t.has_value(), both);
    EXPECT_EQ(evaluate_held_status(t, true, t.has_value(), both, at, hold), plain);
    EXPECT_EQ(evaluate_held_status(t, true, t.has_value(), both, at, fresh), plain);
    at += 5.0;
  }
}

// The delay counts from the first reading at or beyond the threshold and is over once the elapsed
// time equals it; until then the status is OK. In the restart case the 7.99 at 100 s discards the
// first count and 110 s starts a new one, so 229 s is 119 s in and still OK, and 230 s is HIGH. A
// read error discards the count too, and an alarm that has ended must wait out the delay again.
TEST(StatusRules, AnAlarmBeginsOnlyAfterTheDelayBeyondTheThreshold) {
  AlarmSetting delayed{false, 0.0, true, 8.0};
  delayed.delay_minutes = 2;  // 120 s
  // The 100.0 has no effect, since the high switch is off.
  AlarmSetting low_delayed{true, 2.0, false, 100.0};
  low_delayed.delay_minutes = 1;
  const struct {
    const char* what;
    AlarmSetting alarm;
    // Pairs of time in seconds and temperature, in rising time order, matched one to one by the
    // statuses in expected.
    std::vector<std::pair<double, std::optional<double>>> readings;
    std::vector<ProbeStatus> expected;
  } cases[] = {
      {"one second short of the delay is not yet an alarm",
       delayed,
       {{0, 9.0}, {60, 9.0}, {119, 9.0}},
       {OK, OK, OK}},
      {"the delay's end itself is",
       delayed,
       {{0, 9.0}, {60, 9.0}, {120, 9.0}, {125, 8.0}},
       {OK, OK, HIGH, HIGH}},
      {"a reading back inside starts the delay again",
       delayed,
       {{0, 9.0}, {100, 7.99}, {110, 9.0}, {229, 9.0}, {230, 9.0}},
       {OK, OK, OK, OK, HIGH}},
      {"a read error starts it again too",
       delayed,
       {{0, 9.0}, {100, std::nullopt}, {110, 9.0}, {200, 9.0}, {230, 9.0}},
       {OK, READ_ERROR, OK, OK, HIGH}},
      {"once standing it ends at once without hysteresis",
       delayed,
       {{0, 9.0}, {120, 9.0}, {125, 7.99}, {130, 9.0}},
       {OK, HIGH, OK, OK}},
      {"the low threshold alike", low_delayed, {{0, 2.0}, {59, 1.0}, {60, 2.0}}, {OK, OK, LOW}},
      {"from high to low starts the low one's delay",
       [] {
         // Both thresholds are on, with a delay of 60 s. HIGH stands from 60 s; the 1.0 at 65 s
         // ends it at once and starts the low count. The probe is therefore OK up to 124 s,
         // although it is beyond the low threshold, and LOW at 125 s.
         AlarmSetting a{true, 2.0, true, 8.0};
         a.delay_minutes = 1;
         return a;
       }(),
       {{0, 9.0}, {60, 9.0}, {65, 1.0}, {124, 1.0}, {125, 1.0}},
       {OK, HIGH, OK, OK, LOW}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(held_run(c.alarm, c.readings), c.expected);
  }
}

// Hysteresis moves the point where an alarm ends, not where it begins. A high alarm at 8.0 with
// 0.5 still stands at 7.5 and ends at 7.49. A low alarm at 2.0 with 1.0 mirrors this: it stands at
// 3.0 and ends at 3.01. Once ended, 7.99 is OK and 8.0 is needed to begin again.
TEST(StatusRules, AnAlarmEndsOnlyBackInsideByTheHysteresis) {
  AlarmSetting high{false, 0.0, true, 8.0};
  high.hysteresis = 0.5;
  AlarmSetting low{true, 2.0, false, 100.0};
  low.hysteresis = 1.0;
  AlarmSetting most{false, 0.0, true, 8.0};
  most.hysteresis = 5.0;
  const struct {
    const char* what;
    AlarmSetting alarm;
    // An absent value becomes a read error, because held_run passes the probe as present. It drops
    // the hold, so the 7.9 after it is OK, although 7.9 would have kept a standing alarm.
    std::vector<std::optional<double>> temps;
    std::vector<ProbeStatus> expected;
  } cases[] = {
      {"just under the threshold it stands", high, {8.0, 7.99, 7.6}, {HIGH, HIGH, HIGH}},
      {"at threshold minus hysteresis it still stands", high, {8.0, 7.5}, {HIGH, HIGH}},
      {"below that it ends", high, {8.0, 7.49}, {HIGH, OK}},
      {"after its end, the threshold again", high, {8.0, 7.0, 7.99, 8.0}, {HIGH, OK, OK, HIGH}},
      {"hysteresis does not begin an alarm", high, {7.9, 7.6}, {OK, OK}},
      {"low: at low plus hysteresis it stands", low, {2.0, 3.0, 3.01}, {LOW, LOW, OK}},
      {"5 °C, the most", most, {8.0, 3.0, 2.99}, {HIGH, HIGH, OK}},
      {"a missing probe ends the hold", high, {8.0, std::nullopt, 7.9}, {HIGH, READ_ERROR, OK}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // held_run wants times, so the temperatures are set 5 s apart. With no delay set, the spacing
    // does not affect the result.
    std::vector<std::pair<double, std::optional<double>>> readings;
    for (std::size_t i = 0; i < c.temps.size(); ++i)
      readings.emplace_back(5.0 * static_cast<double>(i), c.temps[i]);
    EXPECT_EQ(held_run(c.alarm, readings), c.expected);
  }
}

TEST(StatusRules, ADelayAndAHysteresisTogether) {
  // The alarm needs 60 s at or above 8.0 and ends below 7.0. By 75 s the readings since 10 s span
  // 65 s, so HIGH begins. The 7.9 and 7.1 keep it, 6.99 ends it, and the 8.0 at 95 s is OK because
  // a new delay has only just begun.
  AlarmSetting a{false, 0.0, true, 8.0};
  a.delay_minutes = 1;
  a.hysteresis = 1.0;
  // A reading that hovers at the threshold every 5 s alarms once, after the
  // delay, and clears once, back inside by the hysteresis.
  EXPECT_EQ(held_run(a, {{0, 8.1},
                         {5, 7.9},
                         {10, 8.1},
                         {15, 8.2},
                         {75, 8.1},
                         {80, 7.9},
                         {85, 7.1},
                         {90, 6.99},
                         {95, 8.0}}),
            (std::vector<ProbeStatus>{OK, OK, OK, OK, HIGH, HIGH, HIGH, OK, OK}));
}

// Being out of use comes before the other rules: in use, these three readings would be HIGH,
// MISSING and READ_ERROR.
TEST(StatusRules, AProbeNotInUseHasNoStatusWhateverItReads) {
  AlarmSetting off{true, 2.0, true, 8.0};
  off.in_use = false;
  // Starts as something other than an empty hold, so the first pass shows that the call clears it;
  // the later passes begin with it already empty. A hold left in place could carry an old alarm
  // over to when the probe is used again.
  AlarmHold hold{HIGH, NONE, 0.0};
  for (const auto& [t, present, valid] : std::vector<std::tuple<std::optional<double>, bool, bool>>{
           {50.0, true, true}, {std::nullopt, false, false}, {5.0, true, false}}) {
    EXPECT_EQ(evaluate_held_status(t, present, valid, off, 0.0, hold), NONE);
    EXPECT_EQ(hold, AlarmHold{});
  }
  // Nothing to report when it is taken out of use while in alarm.
  EXPECT_FALSE(alarm_transition(NONE, HIGH, off));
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
    // Matters when the status is unchanged or back to OK. HIGH to HIGH gives no row with none, but
    // a standing row with the other two. HIGH to OK has a code of its own with at_start and the
    // ordinary one with restate.
    FileHead head;
    const char* kind;  // nullptr: no row
    // A standing alarm repeats its threshold, 30.0 or 5.0; standing faults and endings have none.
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
    // The expected text is looked up from the kind, so the table need not repeat it. The
    // dereference relies on each non-null kind in the table being a code that parse_alarm_kind
    // knows, as an unknown one gives an empty optional.
    EXPECT_EQ(t->description, alarm_file_description(*parse_alarm_kind(c.kind)));
  }
}

}  // namespace
}  // namespace kaldo::testing
