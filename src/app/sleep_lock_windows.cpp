// The Windows lock: the thread's execution state. ES_CONTINUOUS keeps it
// until the next call, so one call holds and one releases; it belongs to the
// calling thread (the window's, which lives as long as the program).
#include "app/sleep_inhibitor.h"
#include "common/windows_api.h"

namespace kaldo {

namespace {

class ExecutionStateLock : public SleepLock {
 public:
  // The screen may still switch off: only the system has to stay up. A
  // failed call (it returns 0) leaves the state as it was: nothing to do.
  void hold() override { SetThreadExecutionState(ES_CONTINUOUS | ES_SYSTEM_REQUIRED); }
  void release() override { SetThreadExecutionState(ES_CONTINUOUS); }
};

}  // namespace

std::unique_ptr<SleepLock> make_sleep_lock(const std::string& /*why*/) {
  return std::make_unique<ExecutionStateLock>();
}

}  // namespace kaldo
