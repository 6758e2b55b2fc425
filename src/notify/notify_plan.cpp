/*
 * Compares the alarms standing now with those tracked since the previous call, and turns the
 * differences and the time waited into notices. One pass of alerts() goes through ended, begun,
 * escalated or repeated alarms and then the daily message; acknowledged() marks tracked alarms so
 * that their repeats stop. Waiting is measured on the monotonic clock, while dates and shown times
 * come from the wall clock. The tracked list is shared without a lock, so calls must not overlap.
 */
#include "notify/notify_plan.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "notify/mail_message.h"

namespace kaldo {

namespace {

// The same alarm: what it is about and when it began. A change of status is
// a new alarm (AlarmAlerts makes it one).
bool same(const Alarm& a, const Alarm& b) {
  // Reading, threshold and acknowledgement are left out on purpose: they may change while the
  // alarm keeps its timers. `since` is compared exactly, so the caller must pass it unchanged on
  // each call.
  return a.probe == b.probe && a.status == b.status && a.not_saving == b.not_saving &&
         a.since == b.since;
}

LocalTime minus_seconds(LocalTime t, double seconds) {
  return t - std::chrono::microseconds(std::llround(seconds * 1e6));
}

}  // namespace

void NotifyPlanner::set_place(std::string site, std::string host) {
  site_ = std::move(site);
  host_ = std::move(host);
}

// `standing` is a snapshot of tracked_ at this moment, so tracked_ must be brought up to date
// before the call.
Notice NotifyPlanner::base(NoticeKind kind, LocalTime wall) const {
  Notice n;
  n.kind = kind;
  n.time = wall;
  n.utc_offset_minutes = utc_offset_minutes(wall);
  n.site = site_;
  n.host = host_;
  n.standing = standing_facts();
  return n;
}

AlarmFacts NotifyPlanner::facts(const Tracked& t) const {
  AlarmFacts f;
  f.probe = t.alarm.probe;
  // A negative probe (instrument or record) or one beyond the names given leaves the name empty.
  if (f.probe >= 0 && static_cast<std::size_t>(f.probe) < names_.size())
    f.name = names_[static_cast<std::size_t>(f.probe)];
  f.status = t.alarm.status;
  f.not_saving = t.alarm.not_saving;
  f.reading = t.alarm.reading;
  f.threshold = t.alarm.threshold;
  f.since = t.since_wall;
  f.acknowledged = t.alarm.acknowledged;
  return f;
}

std::vector<AlarmFacts> NotifyPlanner::standing_facts() const {
  std::vector<AlarmFacts> out;
  for (const Tracked& t : tracked_) out.push_back(facts(t));
  return out;
}

void NotifyPlanner::count_day(LocalTime wall) {
  const LocalDate today = local_date(wall);
  // day_ starts empty and so differs from any date: the first call starts the count too.
  if (day_ != today) {
    day_ = today;
    summary_ = {};
  }
}

void NotifyPlanner::row_written(LocalTime time) {
  count_day(time);
  ++summary_.rows;
}

std::vector<PlannedNotice> NotifyPlanner::alerts(const std::vector<Alarm>& standing, double now,
                                                 LocalTime wall) {
  std::vector<PlannedNotice> out;
  count_day(wall);

  // Ended: one message each, to whoever was told of it.
  std::vector<Tracked> ended;
  // The predicate copies each ended alarm before it is erased, so the notices below no longer list
  // it as standing. A changed status gives an ended and a began notice in the same call.
  std::erase_if(tracked_, [&](const Tracked& t) {
    const bool gone = std::none_of(standing.begin(), standing.end(),
                                   [&](const Alarm& a) { return same(a, t.alarm); });
    if (gone) ended.push_back(t);
    return gone;
  });
  for (const Tracked& t : ended) {
    Notice n = base(NoticeKind::ended, wall);
    n.alarms = {facts(t)};
    out.push_back({std::move(n), t.escalated});
  }

  // Kept in the order the alerts give (the instrument, the record, probes).
  std::vector<Tracked> next;
  // Indices, because `next` may reallocate as it grows and is then moved into tracked_.
  std::vector<std::size_t> began;
  for (const Alarm& a : standing) {
    const auto it = std::find_if(tracked_.begin(), tracked_.end(),
                                 [&](const Tracked& t) { return same(a, t.alarm); });
    if (it != tracked_.end()) {
      Tracked t = *it;
      const bool acknowledged = t.alarm.acknowledged;
      t.alarm = a;  // the latest reading and acknowledgement
      // An acknowledgement sticks: a later list still showing the alarm as unacknowledged does not
      // restart its repeats.
      t.alarm.acknowledged = t.alarm.acknowledged || acknowledged;
      next.push_back(t);
    } else {
      began.push_back(next.size());
      // The wall time is worked out once: now 1000, since 910 and wall 12:00:00 give 11:58:30.
      // last_sent starts at now, so the first repeat counts from the began message.
      next.push_back({a, minus_seconds(wall, std::max(0.0, now - a.since)), now, false, false});
      a.probe >= 0 ? ++summary_.alarms : ++summary_.gaps;
    }
  }
  // Replaced before the began notices are built, so each of them lists all alarms that stand,
  // including the other new ones.
  tracked_ = std::move(next);

  for (const std::size_t i : began) {
    Notice n = base(NoticeKind::began, wall);
    n.alarms = {facts(tracked_[i])};
    out.push_back({std::move(n), false});
  }

  for (Tracked& t : tracked_) {
    if (t.alarm.acknowledged) continue;
    const double waited = now - t.alarm.since;
    // Escalation counts from the alarm's start, repeats from the last message. With the default
    // timing and an alarm seen at once: repeat at 30 minutes, escalation at 60 (the repeat due
    // then is skipped), repeat to both lists at 90.
    if (!t.escalated && waited >= timing_.escalate_seconds) {
      t.escalated = true;
      t.last_sent = now;
      Notice n = base(NoticeKind::escalated, wall);
      n.alarms = {facts(t)};
      n.waited_minutes = static_cast<int>(waited / 60.0);
      out.push_back({std::move(n), true});
    } else if (now - t.last_sent >= timing_.repeat_seconds) {
      t.last_sent = now;
      Notice n = base(NoticeKind::repeated, wall);
      n.alarms = {facts(t)};
      n.waited_minutes = static_cast<int>(waited / 60.0);
      out.push_back({std::move(n), t.escalated});
    }
  }

  if (timing_.daily_hour) {
    const auto day = std::chrono::floor<std::chrono::days>(wall);
    const auto hour = std::chrono::floor<std::chrono::hours>(wall - day).count();
    // The first call within the hour sends it; if no call falls in that hour, the day has no
    // message. The counts run from midnight, not over 24 hours.
    if (hour == *timing_.daily_hour && last_daily_ != local_date(wall)) {
      last_daily_ = local_date(wall);
      Notice n = base(NoticeKind::daily, wall);
      n.day = summary_;
      out.push_back({std::move(n), false});
    }
  }
  return out;
}

std::vector<PlannedNotice> NotifyPlanner::acknowledged(const std::vector<Alarm>& alarms,
                                                       LocalTime wall,
                                                       std::optional<std::string> who,
                                                       std::optional<std::string> comment) {
  if (alarms.empty()) return {};
  Notice n = base(NoticeKind::acknowledged, wall);
  bool second = false;
  for (const Alarm& a : alarms) {
    const auto it = std::find_if(tracked_.begin(), tracked_.end(),
                                 [&](const Tracked& t) { return same(a, t.alarm); });
    // Told once: a second report of the same acknowledgement sends nothing.
    if (it == tracked_.end() || it->told_acknowledged) continue;
    it->told_acknowledged = true;
    it->alarm.acknowledged = true;
    // One escalated alarm is enough to send the whole message to the second list.
    second = second || it->escalated;
    n.alarms.push_back(facts(*it));
  }
  if (n.alarms.empty()) return {};
  // Taken again, since base() made its snapshot before the alarms were marked acknowledged.
  n.standing = standing_facts();
  n.who = std::move(who);
  n.comment = std::move(comment);
  return {{std::move(n), second}};
}

Notice NotifyPlanner::test_notice(LocalTime wall) const { return base(NoticeKind::test, wall); }

}  // namespace kaldo
