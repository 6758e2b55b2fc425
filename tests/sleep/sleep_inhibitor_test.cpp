// When the computer is kept awake: the rule over the session's states, with
// a lock that records what reaches the system.
#include "app/sleep_inhibitor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kaldo {
namespace {

// The inhibitor takes ownership of the lock, so the calls go into a vector that the test keeps.
// That vector must outlive the inhibitor, whose end can still add a "release".
class RecordingLock : public SleepLock {
 public:
  explicit RecordingLock(std::vector<std::string>& calls) : calls_(calls) {}
  void hold() override { calls_.push_back("hold"); }
  void release() override { calls_.push_back("release"); }

 private:
  std::vector<std::string>& calls_;
};

SessionState state(Connection connection, bool logging) {
  SessionState s;
  s.connection = connection;
  s.logging = logging;
  return s;
}

// One inhibitor goes through all the steps, so each result depends on the states before it, and a
// step cannot be moved or removed alone.
TEST(SleepInhibitor, HoldsWhileLoggingAnInstrumentConnectedOrLostAndOnlyThen) {
  std::vector<std::string> calls;
  SleepInhibitor inhibitor(std::make_unique<RecordingLock>(calls));
  const struct {
    const char* step;
    SessionState state;
    // The list grows from step to step, so a list equal to the one before means that the step made
    // no call. Losing the instrument while logging is such a step: the hold goes on and is not
    // taken again.
    std::vector<std::string> calls;  // all calls so far
  } steps[] = {
      {"demo mode, logging on", state(Connection::demo, true), {}},
      {"demo mode, logging off", state(Connection::demo, false), {}},
      {"connected, logging off", state(Connection::connected, false), {}},
      {"logging on", state(Connection::connected, true), {"hold"}},
      {"the same state again (the clock's tick)", state(Connection::connected, true), {"hold"}},
      {"logging stopped", state(Connection::connected, false), {"hold", "release"}},
      {"logging started", state(Connection::connected, true), {"hold", "release", "hold"}},
      {"instrument lost, still logging",
       state(Connection::lost, true),
       {"hold", "release", "hold"}},
      {"lost, logging stopped",
       state(Connection::lost, false),
       {"hold", "release", "hold", "release"}},
      {"found again, logging off",
       state(Connection::connected, false),
       {"hold", "release", "hold", "release"}},
      {"logging on again",
       state(Connection::connected, true),
       {"hold", "release", "hold", "release", "hold"}},
      {"back to demo mode",
       state(Connection::demo, true),
       {"hold", "release", "hold", "release", "hold", "release"}},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.step);
    inhibitor.state_changed(s.state);
    EXPECT_EQ(calls, s.calls);
    // The expected answer comes from the last recorded call: held after "hold", not held after
    // "release" or with no calls yet.
    EXPECT_EQ(inhibitor.held(), !s.calls.empty() && s.calls.back() == "hold");
  }
}

TEST(SleepInhibitor, ItsEndReleasesWhatItHolds) {
  std::vector<std::string> calls;
  {
    SleepInhibitor inhibitor(std::make_unique<RecordingLock>(calls));
    // No later state ends the hold, so the "release" expected below can only come from the
    // inhibitor's destruction.
    inhibitor.state_changed(state(Connection::connected, true));
  }
  EXPECT_EQ(calls, (std::vector<std::string>{"hold", "release"}));

  calls.clear();
  {
    SleepInhibitor inhibitor(std::make_unique<RecordingLock>(calls));
    inhibitor.state_changed(state(Connection::connected, true));
    // The hold ends here already, so destruction must add nothing.
    inhibitor.state_changed(state(Connection::connected, false));
  }
  EXPECT_EQ(calls, (std::vector<std::string>{"hold", "release"})) << "released once, not twice";

  calls.clear();
  { SleepInhibitor inhibitor(std::make_unique<RecordingLock>(calls)); }
  // Without a hold there is nothing to release, so creating and destroying an inhibitor makes no
  // calls.
  EXPECT_TRUE(calls.empty());
}

}  // namespace
}  // namespace kaldo
