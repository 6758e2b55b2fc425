// The Windows lock, seen through the execution state that the system reports
// back: a call without ES_CONTINUOUS changes nothing lasting and returns the
// thread's state as it stands.
#include <gtest/gtest.h>
#include <windows.h>

#include "app/sleep_inhibitor.h"

namespace kaldo {
namespace {

EXECUTION_STATE current_state() { return SetThreadExecutionState(ES_SYSTEM_REQUIRED); }

TEST(ExecutionStateLock, HoldsTheSystemUpAndLetsItGo) {
  const std::unique_ptr<SleepLock> lock = make_sleep_lock("logging");
  lock->hold();
  EXPECT_EQ(current_state(), static_cast<EXECUTION_STATE>(ES_CONTINUOUS | ES_SYSTEM_REQUIRED));
  lock->release();
  EXPECT_EQ(current_state(), static_cast<EXECUTION_STATE>(ES_CONTINUOUS));
}

TEST(ExecutionStateLock, TheInhibitorReleasesItAtItsEnd) {
  SessionState logging;
  logging.connection = Connection::connected;
  logging.logging = true;
  {
    SleepInhibitor inhibitor(make_sleep_lock("logging"));
    inhibitor.state_changed(logging);
    EXPECT_EQ(current_state(), static_cast<EXECUTION_STATE>(ES_CONTINUOUS | ES_SYSTEM_REQUIRED));
  }
  EXPECT_EQ(current_state(), static_cast<EXECUTION_STATE>(ES_CONTINUOUS));
}

}  // namespace
}  // namespace kaldo
