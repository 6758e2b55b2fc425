// When the worker polls and which polls carry a row, driven by a pretend clock.
#include "core/poll_schedule.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace kaldo {
namespace {

struct Poll {
  double at;
  bool row;
};

// Runs the schedule from `start` until `until`: every poll lasts `duration`
// seconds and is answered unless its start is in `unanswered`.
std::vector<Poll> run(int interval, double until, double duration = 0.28,
                      const std::vector<double>& unanswered = {}, double start = 100.0) {
  PollSchedule schedule;
  schedule.anchor(start, interval);
  std::vector<Poll> polls;
  while (schedule.next_poll() < until) {
    const double at = schedule.next_poll();
    const bool answered = std::find(unanswered.begin(), unanswered.end(), at) == unanswered.end();
    polls.push_back({at, answered && schedule.row_due(at)});
    schedule.polled(at, at + duration, answered, interval);
  }
  return polls;
}

std::vector<double> rows_of(const std::vector<Poll>& polls) {
  std::vector<double> rows;
  for (const Poll& p : polls) {
    if (p.row) rows.push_back(p.at);
  }
  return rows;
}

TEST(PollSchedule, RowsFollowTheClockNotTheEndOfTheLastPoll) {
  struct Case {
    int interval;
    double duration;
    std::size_t rows_in_an_hour;
    std::size_t polls_in_an_hour;
  };
  const Case cases[] = {
      {5, 0.28, 720, 720},   // a prompt instrument
      {5, 2.4, 720, 720},    // every answer at the end of the window
      {10, 0.28, 360, 720},  // a live reading every 5 s between rows
      {60, 0.28, 60, 720},   {900, 0.28, 4, 720},
      {1, 0.28, 3600, 3600},  // intervals below the live step poll at their own pace
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("interval " + std::to_string(c.interval));
    const auto polls = run(c.interval, 100.0 + 3600.0, c.duration);
    EXPECT_EQ(polls.size(), c.polls_in_an_hour);
    const auto rows = rows_of(polls);
    ASSERT_EQ(rows.size(), c.rows_in_an_hour);
    for (std::size_t k = 0; k < rows.size(); ++k)
      EXPECT_DOUBLE_EQ(rows[k], 100.0 + static_cast<double>(k) * c.interval);
  }
}

TEST(PollSchedule, AnUnansweredRowIsCarriedByTheNextAnswerAndTheRowsAfterKeepTheirTimes) {
  // 160 s gets no answer, nor its retry a second after its window; the next
  // retry answers and takes the row; the row after it is at 220 s as ever.
  const auto polls = run(60, 100.0 + 180.0, 2.4, {160.0, 163.4});
  const auto rows = rows_of(polls);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_DOUBLE_EQ(rows[0], 100.0);
  EXPECT_NEAR(rows[1], 166.8, 1e-9);
  EXPECT_DOUBLE_EQ(rows[2], 220.0);
}

TEST(PollSchedule, ThreeMissesInARowEndWithin15SecondsOfTheLastAnswerAtEveryInterval) {
  for (const int interval : {5, 10, 15, 60, 600, 900}) {
    SCOPED_TRACE("interval " + std::to_string(interval));
    // The worst moment to lose it: just after an answered poll.
    PollSchedule schedule;
    schedule.anchor(0.0, interval);
    schedule.polled(0.0, 0.3, true, interval);
    double ended = 0.0;
    for (int miss = 0; miss < 3; ++miss) {
      const double at = schedule.next_poll();
      ended = at + 2.4;  // the whole window, unanswered
      schedule.polled(at, ended, false, interval);
    }
    EXPECT_LE(ended - 0.3, 15.0);
  }
}

TEST(PollSchedule, APollLongerThanTheStepWaitsForTheNextStepTime) {
  PollSchedule schedule;
  schedule.anchor(0.0, 60);
  schedule.polled(0.0, 7.0, true, 60);  // overran the 5 s step
  EXPECT_DOUBLE_EQ(schedule.next_poll(), 10.0);
  EXPECT_FALSE(schedule.row_due(10.0));
  EXPECT_TRUE(schedule.row_due(60.0));
}

TEST(PollSchedule, ANewIntervalStartsTheRowsAgainAtThePollItWasSeenAt) {
  PollSchedule schedule;
  schedule.anchor(0.0, 900);
  for (double t = 0.0; t < 100.0; t += 5.0) schedule.polled(t, t + 0.3, true, 900);
  // 900 s -> 10 s, seen by the poll at 100 s: the next row at 110 s, not at 900 s.
  schedule.polled(100.0, 100.3, true, 10);
  EXPECT_DOUBLE_EQ(schedule.next_poll(), 105.0);
  EXPECT_FALSE(schedule.row_due(105.0));
  schedule.polled(105.0, 105.3, true, 10);
  EXPECT_TRUE(schedule.row_due(110.0));
  schedule.polled(110.0, 110.3, true, 10);
  EXPECT_FALSE(schedule.row_due(115.0));
  EXPECT_TRUE(schedule.row_due(120.0));
}

TEST(PollSchedule, AFoundInstrumentIsPolledAtOnceAndThatPollIsARow) {
  PollSchedule schedule;
  schedule.anchor(42.5, 900);
  EXPECT_DOUBLE_EQ(schedule.next_poll(), 42.5);
  EXPECT_TRUE(schedule.row_due(42.5));
}

}  // namespace
}  // namespace kaldo
