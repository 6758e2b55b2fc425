// The event list as what happened, newest first: the newest 100 entries, a
// run of the same event counted on one entry. Kept as catalogue keys and
// values, so that a language switch shows it again in the new language.
#pragma once

#include <cstddef>
#include <deque>

#include "logger/log_entry.h"

namespace kaldo {

class EventLog {
 public:
  static constexpr std::size_t CAPACITY = 100;

  // A new newest entry; the oldest beyond the capacity goes.
  const LogEntry& add(LogEntry entry);
  // The same event as the newest entry again: counted on it, with the new
  // time (repeated is then true); another event is added.
  struct Repeat {
    const LogEntry& newest;
    bool repeated;
  };
  Repeat repeat(LogEntry entry);

  const std::deque<LogEntry>& newest_first() const { return entries_; }
  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }

 private:
  std::deque<LogEntry> entries_;
};

}  // namespace kaldo
