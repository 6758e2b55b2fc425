// Keeping the computer awake while an instrument is being logged: a PC that
// goes to sleep stops polling, and nothing is recorded until someone wakes
// it.
#pragma once

#include <memory>
#include <string>

#include "logger/session_listener.h"

namespace kaldo {

// The system's "do not sleep" request, held or not. Each platform has its
// own; tests use a fake. Calls come on one thread, the window's: on Windows
// the request belongs to the thread that makes it.
class SleepLock {
 public:
  virtual ~SleepLock() = default;
  // Asks the system not to sleep; a system that cannot be asked, or says no,
  // sleeps as before and no error is raised. Called only when not held.
  virtual void hold() = 0;
  // Lets the system sleep again. Called only when held.
  virtual void release() = 0;
};

// The platform's own lock: SetThreadExecutionState on Windows; elsewhere a
// "sleep" inhibitor of logind on the system bus, where there is one
// (`why` is the reason logind shows, for example in `systemd-inhibit
// --list`). On Linux it needs the QCoreApplication to exist.
std::unique_ptr<SleepLock> make_sleep_lock(const std::string& why);

// The session's listener that holds the lock while logging with a connected
// instrument and releases it otherwise (logging stopped, the instrument lost,
// demo mode) and at its end.
class SleepInhibitor : public SessionListener {
 public:
  explicit SleepInhibitor(std::unique_ptr<SleepLock> lock);
  ~SleepInhibitor() override;
  SleepInhibitor(const SleepInhibitor&) = delete;
  SleepInhibitor& operator=(const SleepInhibitor&) = delete;

  void state_changed(const SessionState& state) override;

  bool held() const { return held_; }

 private:
  std::unique_ptr<SleepLock> lock_;
  bool held_ = false;
};

}  // namespace kaldo
