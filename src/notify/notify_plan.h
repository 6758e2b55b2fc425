// When a message leaves: each alarm when it begins; again every repeat
// interval while nobody acknowledges it; once it has waited the escalation
// time, to the second list as well (and its repeats from then on); one
// message when it is acknowledged and one when it ends, then silence. Also
// the daily "still logging" message at its hour. Fed the session's alerts
// on every change and tick, with a monotonic and a wall clock; no I/O.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "common/local_time.h"
#include "logger/alarm_alerts.h"
#include "notify/notice.h"

namespace kaldo {

struct PlannedNotice {
  Notice notice;
  bool second_list = false;  // the escalation list is told too
};

struct PlanTiming {
  double repeat_seconds = 30 * 60.0;
  double escalate_seconds = 60 * 60.0;
  std::optional<int> daily_hour;  // nothing: no daily message
};

class NotifyPlanner {
 public:
  void set_timing(PlanTiming timing) { timing_ = timing; }
  void set_place(std::string site, std::string host);
  // The probes' names as the settings give them (probe_label).
  void set_probe_names(std::vector<std::string> names) { names_ = std::move(names); }

  // The standing alarms after a change or a tick, at monotonic `now` and
  // wall time `wall`; demo mode never gets here (it has no alarms).
  std::vector<PlannedNotice> alerts(const std::vector<Alarm>& standing, double now, LocalTime wall);
  // Someone acknowledged these alarms: one message for all of them.
  std::vector<PlannedNotice> acknowledged(const std::vector<Alarm>& alarms, LocalTime wall,
                                          std::optional<std::string> who = std::nullopt,
                                          std::optional<std::string> comment = std::nullopt);
  // A row written at `time`, counted for the day's message.
  void row_written(LocalTime time);
  // A test message, as it would leave now.
  Notice test_notice(LocalTime wall) const;

  // The date of the last daily message (kept across runs by the caller).
  std::optional<LocalDate> last_daily() const { return last_daily_; }
  void set_last_daily(std::optional<LocalDate> date) { last_daily_ = date; }

 private:
  struct Tracked {
    Alarm alarm;
    LocalTime since_wall{};
    double last_sent = 0.0;
    bool escalated = false;
    bool told_acknowledged = false;
  };

  Notice base(NoticeKind kind, LocalTime wall) const;
  AlarmFacts facts(const Tracked& t) const;
  std::vector<AlarmFacts> standing_facts() const;
  void count_day(LocalTime wall);

  PlanTiming timing_;
  std::string site_;
  std::string host_;
  std::vector<std::string> names_;
  std::vector<Tracked> tracked_;
  std::optional<LocalDate> day_;
  DaySummary summary_;
  std::optional<LocalDate> last_daily_;
};

}  // namespace kaldo
