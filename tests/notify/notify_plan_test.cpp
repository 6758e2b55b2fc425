/*
 * Drives NotifyPlanner through hours of alarms on a hand-moved clock and checks which notices it
 * returns, when, and for which list. Each call to alerts() passes all alarms standing at that
 * moment. The planner remembers earlier calls, so what it returns depends on the change since then
 * and on the time passed. kinds() cuts the notices down to small Sent records that can be compared
 * as a list. The order of the calls is part of each test.
 */
#include "notify/notify_plan.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace kaldo {
namespace {

using std::chrono::minutes;

// The since value is in seconds of the monotonic clock, not a time of day.
Alarm high_alarm(int probe, double since, double reading = 9.5) {
  Alarm a;
  a.probe = probe;
  a.status = ProbeStatus::alarm_high;
  a.reading = reading;
  a.threshold = 8.0;
  a.since = since;
  return a;
}

// The planner on a fake clock that starts at 02:00 at night.
struct Clock {
  // Monotonic 1000.0 stands for 02:00:00, so 4600.0 is 03:00:00. wall() is worked out from it,
  // which keeps the two clocks in step.
  double mono = 1000.0;
  LocalTime start = make_local(2027, 1, 9, 2, 0, 0);
  LocalTime wall() const {
    return start + std::chrono::microseconds(static_cast<long long>((mono - 1000.0) * 1e6));
  }
};

struct Sent {
  NoticeKind kind;
  bool second_list;
  int probe;
};

std::vector<Sent> kinds(const std::vector<PlannedNotice>& out) {
  std::vector<Sent> s;
  // 99 marks a notice with no alarms of its own, as front() may not be called on an empty list.
  for (const auto& p : out)
    s.push_back({p.notice.kind, p.second_list,
                 p.notice.alarms.empty() ? 99 : p.notice.alarms.front().probe});
  return s;
}

bool operator==(const Sent& a, const Sent& b) {
  return a.kind == b.kind && a.second_list == b.second_list && a.probe == b.probe;
}

class Plan : public testing::Test {
 protected:
  void SetUp() override {
    // The values are the repeat interval, the wait before escalation, both in seconds, and the
    // hour of the daily message, here switched off so that it can't mix with the alarm notices.
    planner.set_timing({30 * 60.0, 60 * 60.0, std::nullopt});
    planner.set_place("Chłodnia 2", "pc-01");
  }
  // Every minute up to `to`, gathering what left.
  std::vector<Sent> run_until(double to, const std::vector<Alarm>& standing) {
    std::vector<Sent> all;
    // The clock moves before each call, so the last call falls exactly on `to` when that is a
    // whole number of minutes ahead. The clock stays there, and the next run goes on from that
    // minute.
    while (clock.mono < to) {
      clock.mono += 60.0;
      for (const Sent& s : kinds(planner.alerts(standing, clock.mono, clock.wall())))
        all.push_back(s);
    }
    return all;
  }
  NotifyPlanner planner;
  Clock clock;
};

TEST_F(Plan, UnacknowledgedRepeatsThenEscalatesThenRepeatsToBothLists) {
  const std::vector<Alarm> standing{high_alarm(0, clock.mono)};
  EXPECT_EQ(kinds(planner.alerts(standing, clock.mono, clock.wall())),
            (std::vector<Sent>{{NoticeKind::began, false, 0}}));
  const double began = clock.mono;
  EXPECT_EQ(run_until(began + 29 * 60, standing), std::vector<Sent>{});
  EXPECT_EQ(run_until(began + 30 * 60, standing),
            (std::vector<Sent>{{NoticeKind::repeated, false, 0}}));
  // At 60 minutes a second repeat would be due too, 30 minutes after the first. Only the
  // escalation is sent.
  EXPECT_EQ(run_until(began + 60 * 60, standing),
            (std::vector<Sent>{{NoticeKind::escalated, true, 0}}));
  // After the escalation, repeats keep their 30-minute pace but go to the second list as well.
  EXPECT_EQ(run_until(began + 90 * 60, standing),
            (std::vector<Sent>{{NoticeKind::repeated, true, 0}}));
}

TEST_F(Plan, AcknowledgedIsOneMessageThenSilenceThenTheEndIsOneMore) {
  std::vector<Alarm> standing{high_alarm(2, clock.mono)};
  planner.alerts(standing, clock.mono, clock.wall());
  // `to` is worked out once at the call, so moving the clock inside does not push the end away.
  run_until(clock.mono + 65 * 60, standing);  // escalated by now

  const auto ack = planner.acknowledged(standing, clock.wall(), "Anna", "door closed");
  ASSERT_EQ(ack.size(), 1u);
  EXPECT_EQ(ack[0].notice.kind, NoticeKind::acknowledged);
  EXPECT_TRUE(ack[0].second_list) << "whoever was told of the escalation hears it was handled";
  EXPECT_EQ(ack[0].notice.who, "Anna");
  EXPECT_EQ(ack[0].notice.comment, "door closed");
  EXPECT_TRUE(planner.acknowledged(standing, clock.wall()).empty())
      << "the same acknowledgement reported twice is told once";

  // From here the alarm is passed as acknowledged, and five hours, ten repeat intervals, must
  // bring nothing.
  standing[0].acknowledged = true;
  EXPECT_EQ(run_until(clock.mono + 5 * 60 * 60, standing), std::vector<Sent>{});
  // An empty list is how the planner learns of the end. The second list is told because the alarm
  // had been escalated.
  EXPECT_EQ(kinds(planner.alerts({}, clock.mono, clock.wall())),
            (std::vector<Sent>{{NoticeKind::ended, true, 2}}));
  EXPECT_EQ(run_until(clock.mono + 60 * 60, {}), std::vector<Sent>{});
}

TEST_F(Plan, AnAlarmThatClearsBeforeAnyRepeatEndsWithOneMessageToTheFirstList) {
  const std::vector<Alarm> standing{high_alarm(1, clock.mono)};
  planner.alerts(standing, clock.mono, clock.wall());
  run_until(clock.mono + 10 * 60, standing);
  EXPECT_EQ(kinds(planner.alerts({}, clock.mono + 60, clock.wall())),
            (std::vector<Sent>{{NoticeKind::ended, false, 1}}));
}

TEST_F(Plan, AChangeOfStatusIsANewAlarmAndTheOldOneEnds) {
  planner.alerts({high_alarm(3, clock.mono)}, clock.mono, clock.wall());
  clock.mono += 120;
  Alarm missing;
  missing.probe = 3;
  missing.status = ProbeStatus::missing;
  missing.since = clock.mono;
  // An alarm is known by probe and status together. When the status changes on the same probe, the
  // end of the old alarm comes before the start of the new one.
  EXPECT_EQ(kinds(planner.alerts({missing}, clock.mono, clock.wall())),
            (std::vector<Sent>{{NoticeKind::ended, false, 3}, {NoticeKind::began, false, 3}}));
}

TEST_F(Plan, NoticesNameTheStandingAlarmsAndWhenTheyBegan) {
  Alarm lost;
  lost.probe = INSTRUMENT_ALERT;
  lost.since = clock.mono - 300;  // began five minutes before the planner saw it
  const auto out = planner.alerts({lost, high_alarm(0, clock.mono)}, clock.mono, clock.wall());
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].notice.alarms[0].probe, INSTRUMENT_ALERT);
  // The planner turns the monotonic start into local time: 300 seconds before now is five minutes
  // before the wall clock, not the moment of the first call.
  EXPECT_EQ(out[0].notice.alarms[0].since, clock.wall() - minutes(5));
  // Two alarms that begin in one call give two notices, and each lists both as standing.
  EXPECT_EQ(out[1].notice.standing.size(), 2u);
  EXPECT_EQ(out[1].notice.site, "Chłodnia 2");
  EXPECT_EQ(out[1].notice.host, "pc-01");
}

TEST_F(Plan, DailyMessageOnceAtItsHourWithTheDaySoFar) {
  planner.set_timing({30 * 60.0, 60 * 60.0, 3});
  planner.row_written(clock.wall());
  planner.row_written(clock.wall());
  // This alarm begins and, in the next call, ends before 03:00, so the first daily message counts
  // it although it no longer stands.
  planner.alerts({high_alarm(0, clock.mono)}, clock.mono, clock.wall());  // 02:00
  planner.alerts({}, clock.mono, clock.wall());
  std::vector<PlannedNotice> daily;
  // 26 hours from 02:00 run to 04:00 the next day, so 03:00 is passed twice. The steps are 10
  // minutes, and a message sent at every step within the hour would give more than two.
  while (clock.mono < 1000.0 + 26 * 3600) {
    clock.mono += 600;
    for (auto& p : planner.alerts({}, clock.mono, clock.wall()))
      if (p.notice.kind == NoticeKind::daily) daily.push_back(p);
  }
  ASSERT_EQ(daily.size(), 2u) << "03:00 today and 03:00 tomorrow";
  EXPECT_EQ(daily[0].notice.day.rows, 2);
  EXPECT_EQ(daily[0].notice.day.alarms, 1);
  EXPECT_EQ(daily[1].notice.day.rows, 0) << "a new day starts counting afresh";
}

}  // namespace
}  // namespace kaldo
