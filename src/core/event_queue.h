// The one way in from the acquisition thread: an unbounded FIFO of
// (kind, payload) events. The worker adds, the window takes without waiting.
#pragma once

#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/device.h"

namespace kaldo {

// "searching": port names; "not_found": none; "connected": the DeviceInfo;
// "sample": a StateSnapshot; "poll_warning": the failure count;
// "debug_error" and "disconnected": a text.
using EventPayload =
    std::variant<std::monostate, std::vector<std::string>, std::shared_ptr<const DeviceInfo>,
                 StateSnapshot, int, std::string>;

struct Event {
  std::string kind;
  EventPayload payload;
};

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
