#include "logger/event_log.h"

#include <utility>

namespace kaldo {

const LogEntry& EventLog::add(LogEntry entry) {
  entries_.push_front(std::move(entry));
  while (entries_.size() > CAPACITY) entries_.pop_back();
  return entries_.front();
}

EventLog::Repeat EventLog::repeat(LogEntry entry) {
  if (entries_.empty() || !entries_.front().same_as(entry)) return {add(std::move(entry)), false};
  LogEntry& newest = entries_.front();
  ++newest.repeats;
  newest.time = entry.time;
  return {newest, true};
}

}  // namespace kaldo
