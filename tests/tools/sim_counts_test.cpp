// The simulator's count of sound answers, and the answers it reports one by
// one (its answer log), against what the real acquisition code accepts: the
// reliability run checks data rows against them, so they must agree for
// every fault.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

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
  // Filled under the simulator's lock, before the count it reads under it.
  std::vector<sim::InstrumentState> answered;
  sim::Simulator sim({}, [&answered](const sim::InstrumentState& s) { answered.push_back(s); });
  EventQueue queue;
  AcquisitionWorker worker(
      queue, 5, [path = sim.path()] { return std::vector{path}; }, {}, short_windows());
  ASSERT_TRUE(worker.discover());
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
  int centi = 1000;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fault);
    ASSERT_TRUE(sim.command("faults off").ok);
    ASSERT_TRUE(sim.command(c.fault).ok) << sim.command(c.fault).message;
    ASSERT_TRUE(sim.command("temp 1 " + std::to_string(++centi / 100.0)).ok);
    const auto before = sim.counts();
    const auto snapshot = worker.poll();
    EXPECT_EQ(snapshot.has_value(), c.accepted);
    const auto after = settled(sim, before.get_all_answers + (snapshot ? 1 : 0));
    EXPECT_EQ(after.get_all_requests, before.get_all_requests + 1);
    EXPECT_EQ(after.get_all_answers - before.get_all_answers, snapshot ? 1 : 0);
    ASSERT_EQ(static_cast<long>(answered.size()), after.get_all_answers);
    if (snapshot) {
      EXPECT_EQ(answered.back().probes[0].centi, centi);
      EXPECT_EQ(snapshot->readings.temperature(0), centi / 100.0);
    }
  }
}

}  // namespace
}  // namespace kaldo
