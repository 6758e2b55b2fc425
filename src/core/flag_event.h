// A flag that one thread sets and another tests or waits for, with a timed
// wait that returns as soon as the flag is set: the worker's stop and enable
// signals. Waiting never spins.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace kaldo {

class FlagEvent {
 public:
  explicit FlagEvent(bool set = false) : flag_(set) {}
  FlagEvent(const FlagEvent&) = delete;
  FlagEvent& operator=(const FlagEvent&) = delete;

  void set() {
    {
      std::lock_guard lock(mutex_);
      flag_ = true;
    }
    cv_.notify_all();
  }

  void clear() {
    std::lock_guard lock(mutex_);
    flag_ = false;
  }

  bool is_set() const {
    std::lock_guard lock(mutex_);
    return flag_;
  }

  // Waits at most `seconds` for the flag; true when it is set.
  bool wait_for(double seconds) {
    std::unique_lock lock(mutex_);
    if (flag_ || seconds <= 0) return flag_;
    return cv_.wait_for(lock, std::chrono::duration<double>(seconds), [this] { return flag_; });
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable cv_;
  bool flag_;
};

}  // namespace kaldo
