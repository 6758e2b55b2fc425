// The one way in from the acquisition thread: an unbounded FIFO of events.
// The worker adds, the window takes without waiting.
#pragma once

#include <deque>
#include <mutex>
#include <optional>

#include "core/events.h"

namespace kaldo {

class EventQueue {
 public:
  // Never blocks for long and never fails.
  void put(Event event) {
    std::lock_guard lock(mutex_);
    events_.push_back(std::move(event));
  }

  // The oldest event, or nothing when the queue is empty; never waits.
  std::optional<Event> try_get() {
    std::lock_guard lock(mutex_);
    if (events_.empty()) return std::nullopt;
    Event e = std::move(events_.front());
    events_.pop_front();
    return e;
  }

  std::size_t size() const {
    std::lock_guard lock(mutex_);
    return events_.size();
  }

 private:
  mutable std::mutex mutex_;
  std::deque<Event> events_;
};

}  // namespace kaldo
