// The simulator's count of sound answers against what the real acquisition
// code accepts: the reliability run compares data rows with this count, so
// the two must agree for every fault.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "common/local_time.h"
#include "core/acquisition_worker.h"
#include "sim/simulator.h"

namespace kaldo {
namespace {

AcquisitionTimings short_windows() {
  AcquisitionTimings t;
  t.handshake_window_s = 0.4;
  t.poll_window_s = 1.0;
  return t;
}

// Waits a little for the simulator's thread to finish counting.
sim::Simulator::Counts settled(const sim::Simulator& sim, long get_all_answers) {
  const double until = monotonic_seconds() + 2.0;
  while (sim.counts().get_all_answers < get_all_answers && monotonic_seconds() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  return sim.counts();
}

TEST(SimCounts, SoundAnswersAreExactlyThePollsTheHostAccepts) {
  sim::Simulator sim;
  EventQueue queue;
  AcquisitionWorker worker(
      queue, 5, [path = sim.path()] { return std::vector{path}; }, {}, short_windows());
  ASSERT_TRUE(worker._discover());
  auto counts = sim.counts();
  EXPECT_EQ(counts.hello_requests, 1);
  EXPECT_EQ(counts.hello_answers, 1);
  EXPECT_EQ(sim.command("counts").message,
            "counts hello_requests=1 hello_answers=1 get_all_requests=0 get_all_answers=0");

  const struct {
    const char* fault;
    bool accepted;
  } cases[] = {
      {"faults off", true}, {"badcrc on", false}, {"seq -1", false},   {"seq 1", false},
      {"addr 1", false},    {"addr 0", true},     {"cut on", false},   {"silent on", false},
      {"garbage 64", true}, {"split 7 10", true}, {"decoys on", true}, {"delay 200", true},
      {"frames 1", true},   {"faults off", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fault);
    ASSERT_TRUE(sim.command("faults off").ok);
    ASSERT_TRUE(sim.command(c.fault).ok) << sim.command(c.fault).message;
    const auto before = sim.counts();
    const bool accepted = worker._poll().has_value();
    EXPECT_EQ(accepted, c.accepted);
    const auto after = settled(sim, before.get_all_answers + (accepted ? 1 : 0));
    EXPECT_EQ(after.get_all_requests, before.get_all_requests + 1);
    EXPECT_EQ(after.get_all_answers - before.get_all_answers, accepted ? 1 : 0);
  }
}

}  // namespace
}  // namespace kaldo
