// When the acquisition thread reads the instrument: at least every
// LIVE_STEP_SECONDS whatever the save interval, so that a lost instrument and
// an alarm are seen within seconds, and each save interval's row on the
// clock -- anchor + k × interval on the monotonic clock, never counted from
// the end of the last poll, so "5 s" gives 720 rows an hour.
#pragma once

namespace kaldo {

class PollSchedule {
 public:
  static constexpr double LIVE_STEP_SECONDS = 5.0;
  // After a poll without an answer the next one comes this soon (or at the
  // next step, if sooner), so that three misses give the instrument up
  // within 15 s of its last answer at every interval.
  static constexpr double RETRY_SECONDS = 1.0;

  // The instrument was found at `now`: the first poll follows at once and
  // carries a row. Live polls come every `live_step` seconds at most.
  void anchor(double now, int interval_seconds, double live_step = LIVE_STEP_SECONDS);
  // When the next poll is due (monotonic seconds).
  double next_poll() const { return next_poll_; }
  // Whether a poll starting at `now` carries the row of its interval: one
  // whose row time has come and whose row no answered poll has taken yet.
  bool row_due(double now) const { return now >= next_row_; }
  // The poll that started at `started` ended at `ended`, with an answer or
  // without. An unanswered row is carried by the next answered poll; the
  // rows after it keep their times. A new interval re-anchors the rows at
  // this poll. A retry after a miss is off the grid; the polls after it are
  // on it again.
  void polled(double started, double ended, bool answered, int interval_seconds);

 private:
  double anchor_ = 0.0;
  int interval_ = 5;
  double live_step_ = LIVE_STEP_SECONDS;
  double next_row_ = 0.0;
  double next_poll_ = 0.0;
};

}  // namespace kaldo
