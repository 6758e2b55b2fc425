// Test helper: drains an event queue like the window's pump and keeps every
// event with the monotonic time it was taken.
#pragma once

#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "common/local_time.h"
#include "core/event_queue.h"

namespace kaldo::test {

class EventLog {
 public:
  explicit EventLog(EventQueue& queue) : queue_(queue) {}

  struct Entry {
    Event event;
    double time;
  };

  // Pumps every 5 ms until the n-th event of `kind` (counted over the whole
  // log) has arrived or `timeout_s` has passed; true when it did.
  bool wait_for(const std::string& kind, double timeout_s, int n = 1) {
    const double end = monotonic_seconds() + timeout_s;
    while (true) {
      pump();
      if (count(kind) >= n) return true;
      if (monotonic_seconds() >= end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }

  void pump() {
    while (auto event = queue_.try_get())
      entries_.push_back({std::move(*event), monotonic_seconds()});
  }

  int count(const std::string& kind) const {
    int n = 0;
    for (const Entry& e : entries_) n += event_kind(e.event) == kind ? 1 : 0;
    return n;
  }

  // The n-th (from 1) entry of `kind`; the log must hold it.
  const Entry& nth(const std::string& kind, int n = 1) const {
    for (const Entry& e : entries_) {
      if (event_kind(e.event) == kind && --n == 0) return e;
    }
    throw std::out_of_range("no such event: " + kind);
  }

  // The payload of the n-th event of type E; the log must hold it.
  template <typename E>
  const E& nth_of(int n = 1) const {
    for (const Entry& e : entries_) {
      if (const E* payload = std::get_if<E>(&e.event); payload && --n == 0) return *payload;
    }
    throw std::out_of_range("no such event");
  }

  std::vector<std::string> kinds() const {
    std::vector<std::string> out;
    for (const Entry& e : entries_) out.emplace_back(event_kind(e.event));
    return out;
  }

  const std::vector<Entry>& entries() const { return entries_; }

 private:
  EventQueue& queue_;
  std::vector<Entry> entries_;
};

}  // namespace kaldo::test
