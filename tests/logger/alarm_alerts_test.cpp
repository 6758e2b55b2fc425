// The rules of alarm alerts without a window: which alarms begin, sound,
// wait for a person and clear, and what the session hands them.
#include "logger/alarm_alerts.h"

#include <chrono>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "session_fixture.h"

namespace kaldo::testing {
namespace {

using S = ProbeStatus;

// Probes in the given statuses, every other one OK.
AlertInput probes(std::initializer_list<std::pair<int, ProbeStatus>> statuses) {
  AlertInput input;
  for (auto& probe : input.probes) probe.status = S::ok;
  for (const auto& [i, status] : statuses)
    input.probes[static_cast<std::size_t>(i)].status = status;
  return input;
}

AlertInput lost() {
  AlertInput input;
  input.instrument_lost = true;
  return input;
}

std::vector<int> probes_of(const std::vector<Alarm>& alarms) {
  std::vector<int> out;
  for (const Alarm& a : alarms) out.push_back(a.probe);
  return out;
}

// One change of the state (or an acknowledgement) and what it must give.
struct Step {
  double at;
  std::optional<AlertInput> input;  // nothing: acknowledge at `at`
  std::vector<int> began;           // probes announced (INSTRUMENT_ALERT for the instrument)
  bool sound;
  AlertLevel level;
  bool waiting;  // an alarm not acknowledged
  // Only alarms that cleared wait: no signal is due.
  bool silent = false;
};

void run(const std::vector<Step>& steps) {
  AlarmAlerts alerts;
  for (std::size_t n = 0; n < steps.size(); ++n) {
    const Step& step = steps[n];
    SCOPED_TRACE("step " + std::to_string(n) + " at " + std::to_string(step.at));
    if (step.input) {
      const AlertStep result = alerts.update(*step.input, step.at);
      EXPECT_EQ(probes_of(result.began), step.began);
      EXPECT_EQ(result.sound, step.sound);
    } else {
      alerts.acknowledge();
    }
    EXPECT_EQ(alerts.level(), step.level);
    EXPECT_EQ(alerts.unacknowledged(), step.waiting);
    EXPECT_EQ(alerts.next_sound().has_value(), step.waiting && !step.silent);
  }
}

constexpr auto none = AlertLevel::none;
constexpr auto amber = AlertLevel::amber;
constexpr auto red = AlertLevel::red;
constexpr int INSTRUMENT = INSTRUMENT_ALERT;

TEST(AlarmAlerts, EachStatusHasItsLevel) {
  struct Case {
    ProbeStatus status;
    bool alerts;
    AlertLevel level;
  } const cases[] = {
      {S::alarm_high, true, red}, {S::alarm_low, true, red}, {S::read_error, true, amber},
      {S::missing, true, amber},  {S::ok, false, none},      {S::none, false, none},
      {S::other, false, none},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.status));
    AlarmAlerts alerts;
    alerts.update(probes({}), 0.0);  // every probe seen once
    const AlertStep step = alerts.update(probes({{4, c.status}}), 1.0);
    EXPECT_EQ(step.began.size(), c.alerts ? 1u : 0u);
    EXPECT_EQ(step.sound, c.alerts);
    EXPECT_EQ(alerts.level(), c.level);
  }
}

TEST(AlarmAlerts, TheWorstAlarmSetsTheLevel) {
  AlarmAlerts alerts;
  alerts.update(probes({}), 0.0);
  alerts.update(probes({{1, S::read_error}, {2, S::missing}}), 1.0);
  EXPECT_EQ(alerts.level(), amber);
  alerts.update(probes({{1, S::read_error}, {2, S::missing}, {5, S::alarm_low}}), 2.0);
  EXPECT_EQ(alerts.level(), red);
  alerts.acknowledge();  // acknowledged is still standing
  EXPECT_EQ(alerts.level(), red);
}

TEST(AlarmAlerts, AnAlarmSoundsEveryTenSecondsUntilAcknowledged) {
  run({
      {0, probes({}), {}, false, none, false},
      {3, probes({{1, S::alarm_high}}), {1}, true, red, true},
      {4, probes({{1, S::alarm_high}}), {}, false, red, true},  // still the same alarm
      {12.9, probes({{1, S::alarm_high}}), {}, false, red, true},
      {13, probes({{1, S::alarm_high}}), {}, true, red, true},
      {22, probes({{1, S::alarm_high}}), {}, false, red, true},
      {23.5, probes({{1, S::alarm_high}}), {}, true, red, true},
      {25, std::nullopt, {}, false, red, false},
      {40, probes({{1, S::alarm_high}}), {}, false, red, false},
      {90, probes({{1, S::alarm_high}}), {}, false, red, false},
  });
}

TEST(AlarmAlerts, ASecondAlarmStartsEverythingAgain) {
  run({
      {0, probes({{1, S::alarm_high}}), {1}, true, red, true},
      {5, std::nullopt, {}, false, red, false},
      // A new alarm sounds at once and restarts the repeat from its own time.
      {7, probes({{1, S::alarm_high}, {6, S::read_error}}), {6}, true, red, true},
      {16, probes({{1, S::alarm_high}, {6, S::read_error}}), {}, false, red, true},
      {17, probes({{1, S::alarm_high}, {6, S::read_error}}), {}, true, red, true},
      // Arriving while the first still waits: sounds at once too.
      {20,
       probes({{1, S::alarm_high}, {6, S::read_error}, {7, S::alarm_low}}),
       {7},
       true,
       red,
       true},
      {29,
       probes({{1, S::alarm_high}, {6, S::read_error}, {7, S::alarm_low}}),
       {},
       false,
       red,
       true},
      {30, std::nullopt, {}, false, red, false},
  });
}

// An alarm that clears unacknowledged latches: it waits (amber, silent)
// until someone acknowledges it; acknowledged, it is forgotten.
TEST(AlarmAlerts, AnAlarmThatClearsUnacknowledgedWaitsSilentUntilAcknowledged) {
  run({
      {0, probes({{1, S::alarm_high}, {2, S::alarm_low}}), {1, 2}, true, red, true},
      {4, probes({{2, S::alarm_low}}), {}, false, red, true},
      // The last standing one clears: silence, whatever the clock says, but
      // both still wait.
      {8, probes({}), {}, false, amber, true, true},
      {30, probes({}), {}, false, amber, true, true},
      {31, std::nullopt, {}, false, none, false},
      {32, probes({}), {}, false, none, false},
      // Acknowledged, cleared and back: a new alarm.
      {33, probes({{1, S::alarm_high}}), {1}, true, red, true},
      {34, std::nullopt, {}, false, red, false},
      {35, probes({}), {}, false, none, false},
      {36, probes({{1, S::alarm_high}}), {1}, true, red, true},
      // Back while it still waits cleared: it begins again.
      {37, probes({}), {}, false, amber, true, true},
      {38, probes({{1, S::alarm_high}}), {1}, true, red, true},
      // A latched alarm beside a standing acknowledged one keeps the button.
      {39, std::nullopt, {}, false, red, false},
      {40, probes({{1, S::alarm_high}, {3, S::read_error}}), {3}, true, red, true},
      {41, probes({{1, S::alarm_high}}), {}, false, red, true, true},
      {42, std::nullopt, {}, false, red, false},
  });
}

TEST(AlarmAlerts, LatchedAlarmsAreAcknowledgedAndListedInTheirPlace) {
  AlarmAlerts alerts;
  alerts.update(lost(), 0.0);
  alerts.update(probes({{4, S::read_error}, {6, S::alarm_low}}), 1.0);  // found again
  alerts.update(probes({{6, S::alarm_low}}), 2.0);
  // The instrument first, then by probe; the ones gone marked cleared.
  ASSERT_EQ(probes_of(alerts.alarms()), (std::vector<int>{INSTRUMENT, 4, 6}));
  EXPECT_TRUE(alerts.alarms()[0].cleared);
  EXPECT_TRUE(alerts.alarms()[1].cleared);
  EXPECT_FALSE(alerts.alarms()[2].cleared);
  EXPECT_EQ(alerts.alarms()[0].since, 0.0);
  const std::vector<Alarm> acknowledged = alerts.acknowledge();
  EXPECT_EQ(probes_of(acknowledged), (std::vector<int>{INSTRUMENT, 4, 6}));
  EXPECT_EQ(probes_of(alerts.alarms()), std::vector<int>{6});
  EXPECT_FALSE(alerts.unacknowledged());
}

TEST(AlarmAlerts, AnotherStatusOfTheSameProbeIsANewAlarm) {
  run({
      {0, probes({{3, S::alarm_high}}), {3}, true, red, true},
      {1, std::nullopt, {}, false, red, false},
      {2, probes({{3, S::alarm_low}}), {3}, true, red, true},
      {3, std::nullopt, {}, false, red, false},
      {4, probes({{3, S::read_error}}), {3}, true, amber, true},
      {5, std::nullopt, {}, false, amber, false},
      {6, probes({{3, S::missing}}), {3}, true, amber, true},
  });
}

TEST(AlarmAlerts, AMissingProbeCountsOnceItHasBeenSeen) {
  AlertInput never;  // S8 has never answered
  for (auto& probe : never.probes) probe.status = S::ok;
  never.probes[7].status = S::missing;
  AlertInput unreadable = never;
  unreadable.probes[7].status = S::read_error;
  run({
      {0, never, {}, false, none, false},
      {5, never, {}, false, none, false},
      {6, AlertInput{}, {}, false, none, false},  // no sample yet
      {7, unreadable, {7}, true, amber, true},    // an unreadable probe is there
      {8, never, {7}, true, amber, true},         // ... so now its absence counts
  });
  // Seen with a reading, then gone.
  run({
      {0, probes({}), {}, false, none, false},
      {5, probes({{0, S::missing}}), {0}, true, amber, true},
  });
}

TEST(AlarmAlerts, ALostInstrumentAlertsAndDemoModeNever) {
  AlertInput demo = lost();
  demo.demo = true;
  for (auto& probe : demo.probes) probe.status = S::alarm_high;
  run({
      {0, demo, {}, false, none, false},
      {10, demo, {}, false, none, false},
      {11, lost(), {INSTRUMENT}, true, red, true},
      {21, lost(), {}, true, red, true},
      {22, std::nullopt, {}, false, red, false},
      {23, probes({}), {}, false, none, false},  // found again
      {30, probes({{0, S::alarm_low}}), {0}, true, red, true},
      // Demo drops every alarm, acknowledged or not.
      {31, demo, {}, false, none, false},
  });
}

AlertInput not_saving(NotSaving why) {
  AlertInput input = probes({});
  input.not_saving = why;
  return input;
}

TEST(AlarmAlerts, NothingBeingSavedIsAnAlarmAndEachReasonANewOne) {
  constexpr int RECORD = RECORDING_ALERT;
  AlertInput demo = not_saving(NotSaving::save_error);
  demo.demo = true;
  run({
      {0, demo, {}, false, none, false},  // demo data is never saved: no alarm
      {1, not_saving(NotSaving::stopped), {RECORD}, true, amber, true},
      {2, std::nullopt, {}, false, amber, false},
      {3, not_saving(NotSaving::stopped), {}, false, amber, false},
      // Another reason is another alarm, and a failing disk is red.
      {4, not_saving(NotSaving::save_error), {RECORD}, true, red, true},
      {14, not_saving(NotSaving::save_error), {}, true, red, true},
      {15, not_saving(NotSaving::folder_held), {RECORD}, true, red, true},
      // Saving again: the failures wait to be acknowledged; a stop is
      // someone's own choice and does not.
      {16, probes({}), {}, false, amber, true, true},
      {17, std::nullopt, {}, false, none, false},
      {18, not_saving(NotSaving::stopped), {RECORD}, true, amber, true},
      {19, probes({}), {}, false, none, false},
  });
}

TEST(AlarmAlerts, AlarmsKeepTheirStartAndFollowTheReading) {
  AlarmAlerts alerts;
  AlertInput input = probes({{2, S::alarm_high}, {5, S::alarm_high}});
  input.probes[2].reading = 9.5;
  input.probes[2].threshold = 8.0;
  input.instrument_lost = true;  // not a state the session hands over; shows the order
  const AlertStep first = alerts.update(input, 100.0);
  ASSERT_EQ(probes_of(first.began), (std::vector<int>{INSTRUMENT, 2, 5}));
  EXPECT_EQ(first.began[1].reading, 9.5);
  EXPECT_EQ(first.began[1].threshold, 8.0);
  EXPECT_EQ(first.began[1].since, 100.0);

  input.probes[2].reading = 11.25;
  alerts.update(input, 130.0);
  ASSERT_EQ(alerts.alarms().size(), 3u);
  EXPECT_EQ(alerts.alarms()[1].reading, 11.25);
  EXPECT_EQ(alerts.alarms()[1].since, 100.0);
}

TEST(AlarmAlerts, AcknowledgingCoversTheAlarmsStandingThenAndReturnsThose) {
  AlarmAlerts alerts;
  alerts.update(probes({{0, S::alarm_high}}), 0.0);
  EXPECT_EQ(probes_of(alerts.acknowledge()), std::vector<int>{0});
  EXPECT_TRUE(alerts.acknowledge().empty());  // nothing was waiting
  alerts.update(probes({{0, S::alarm_high}, {4, S::alarm_low}}), 1.0);
  EXPECT_EQ(probes_of(alerts.acknowledge()), std::vector<int>{4});
  EXPECT_TRUE(alerts.acknowledge().empty());
}

// --- what the session hands the alerts ---------------------------------------------------

using std::chrono::seconds;

class AlertInputTest : public SessionTest {
 protected:
  void SetUp() override {
    SessionTest::SetUp();
    settings_.alarms[0] = {true, 2.0, true, 8.0};
  }
  // S1 at `s1` °C, S2 missing, the rest 22 to 27 °C.
  StateSnapshot sample(double s1) {
    now_ += seconds(5);
    StateSnapshot snapshot = reading();
    snapshot.readings.set(0, s1, true, true);
    snapshot.readings.set(1, std::nullopt, false, false);
    return snapshot;
  }
};

TEST_F(AlertInputTest, FollowsTheConnectedInstrumentsLiveSamples) {
  write_day(data_, 3);  // S2 stored as a high alarm: not a live reading
  auto s = make_session();
  EXPECT_TRUE(SessionTestAccess::alert_input(*s).demo);
  feed(*s, sample(30.0));  // in demo mode a sample is not the instrument's
  EXPECT_TRUE(SessionTestAccess::alert_input(*s).demo);

  connect(*s);
  AlertInput input = SessionTestAccess::alert_input(*s);
  EXPECT_FALSE(input.demo);
  EXPECT_FALSE(input.instrument_lost);
  for (const auto& probe : input.probes) EXPECT_EQ(probe.status, S::none);

  feed(*s, sample(9.5));
  input = SessionTestAccess::alert_input(*s);
  EXPECT_EQ(input.probes[0].status, S::alarm_high);
  EXPECT_EQ(input.probes[0].reading, 9.5);
  EXPECT_EQ(input.probes[0].threshold, 8.0);
  EXPECT_EQ(input.probes[1].status, S::missing);
  EXPECT_EQ(input.probes[1].reading, std::nullopt);
  EXPECT_EQ(input.probes[2].status, S::ok);
  EXPECT_EQ(input.probes[2].threshold, std::nullopt);

  feed(*s, sample(1.5));
  input = SessionTestAccess::alert_input(*s);
  EXPECT_EQ(input.probes[0].status, S::alarm_low);
  EXPECT_EQ(input.probes[0].threshold, 2.0);

  // A logging start resets the alarm file's statuses, not what stands.
  s->stop_logging();
  s->start_logging();
  EXPECT_EQ(SessionTestAccess::alert_input(*s).probes[0].status, S::alarm_low);

  // New thresholds apply at once.
  std::vector<AlarmSetting> alarms = s->settings().alarms;
  alarms[0] = {true, 1.0, true, 8.0};
  s->set_thresholds(alarms);
  EXPECT_EQ(SessionTestAccess::alert_input(*s).probes[0].status, S::ok);

  // A connection starts from nothing.
  connect(*s);
  EXPECT_EQ(SessionTestAccess::alert_input(*s).probes[0].status, S::none);
}

TEST_F(AlertInputTest, ASampleThatCannotBeSavedStillCounts) {
  settings_.data_dir = path_to_utf8(blocker() / "data");
  auto s = make_session();
  connect(*s);
  feed(*s, sample(9.5));
  EXPECT_EQ(SessionTestAccess::monitor(*s).recorded()[0],
            S::none);  // the alarm file waits for a saved row
  EXPECT_EQ(SessionTestAccess::alert_input(*s).probes[0].status, S::alarm_high);
}

TEST_F(AlertInputTest, NothingSavedWhileAnInstrumentIsInUseIsAnInput) {
  auto s = make_session();
  s->stop_logging();
  EXPECT_EQ(SessionTestAccess::alert_input(*s).not_saving, NotSaving::none);  // demo mode
  s->start_logging();
  connect(*s);
  feed(*s, sample(5.0));
  EXPECT_EQ(SessionTestAccess::alert_input(*s).not_saving, NotSaving::none);
  s->stop_logging();
  EXPECT_EQ(SessionTestAccess::alert_input(*s).not_saving, NotSaving::stopped);
  ASSERT_FALSE(view_.alerts.empty());
  EXPECT_EQ(view_.alerts.back().level, AlertLevel::amber);
  s->start_logging();
  EXPECT_EQ(SessionTestAccess::alert_input(*s).not_saving, NotSaving::none);
  // The folder goes: rows fail until it is back.
  // Closed first: Windows keeps a folder with open files.
  SessionTestAccess::close_files(*s);
  if (const auto ec = remove_data_folder())
    GTEST_SKIP() << "the system keeps the folder: " << ec.message();
  blocker("data");
  feed(*s, sample(5.0));
  EXPECT_EQ(SessionTestAccess::alert_input(*s).not_saving, NotSaving::save_error);
  EXPECT_EQ(view_.alerts.back().level, AlertLevel::red);
  std::filesystem::remove(data_);
  feed(*s, sample(5.0));
  EXPECT_EQ(SessionTestAccess::alert_input(*s).not_saving, NotSaving::none);
  // Acknowledged like any alarm, and said so in the list.
  s->stop_logging();
  s->acknowledge_alarms("Ewa Nowak", "checked");
  EXPECT_EQ(std::get<1>(view_.last()), "not_saving_acknowledged");
}

TEST_F(AlertInputTest, ALostInstrumentCountsWhileLoggingAndHidesItsProbes) {
  auto s = make_session();
  connect(*s);
  feed(*s, sample(9.5));
  SessionTestAccess::feed(*s, Disconnected{"lost"});
  AlertInput input = SessionTestAccess::alert_input(*s);
  EXPECT_TRUE(input.instrument_lost);
  for (const auto& probe : input.probes) EXPECT_EQ(probe.status, S::none);

  s->stop_logging();
  input = SessionTestAccess::alert_input(*s);
  EXPECT_FALSE(input.instrument_lost);
  EXPECT_FALSE(input.demo);
}

}  // namespace
}  // namespace kaldo::testing
