// The poll over a pseudo-terminal against the simulated instrument. One
// handshake serves every case; its window is shortened since no case here is
// about it.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <vector>

#include "common/local_time.h"
#include "core/acquisition_worker.h"
#include "readings.h"
#include "serial/serial_port.h"
#include "sim/simulator.h"

namespace kaldo {
namespace {

using sim::InstrumentState;
using Temperatures = std::vector<std::optional<double>>;

// The handshake listens for its whole window even after a good answer, so every test in this
// fixture pays for it once.
AcquisitionTimings short_handshake() {
  AcquisitionTimings t;
  t.handshake_window_s = 0.4;
  t.poll_window_s = 1.0;  // wide enough for a 300 ms slow answer on a loaded machine
  return t;
}

class PollTest : public ::testing::Test {
 protected:
  // A failed ASSERT here makes gtest skip the test body, so the tests can count on an open port
  // and a device.
  void SetUp() override { ASSERT_TRUE(worker.discover()); }

  // The order matters: the worker takes the simulator's path and a reference to the queue, so it
  // is created last and destroyed first.
  sim::Simulator sim;
  EventQueue queue;
  AcquisitionWorker worker{
      queue, 5, [path = sim.path()] { return std::vector{path}; }, {}, short_handshake()};
};

const Temperatures SIMULATED{21.5, 22.25, 19.8, 23.1, -18.4, 4.05, 25.0, 20.75};

struct PollCase {
  const char* name;
  std::function<void(InstrumentState&)> setup;
  std::optional<Temperatures> expected;  // nothing: no answer
  std::vector<bool> valid = std::vector<bool>(8, true);
  std::vector<bool> present = std::vector<bool>(8, true);
};

// All cases run on one connection, so a miss must not spoil the poll after it. The last case
// checks that the instrument still reads normally after all the faults.
TEST_F(PollTest, AnswersAreMergedFilteredOrMissed) {
  const auto none = std::nullopt;
  const PollCase cases[] = {
      {"STATE in three frames", [](auto& s) { s.state_frames = 3; }, SIMULATED},
      {"STATE in one frame", [](auto& s) { s.state_frames = 1; }, SIMULATED},
      {"cut off: the last frame to arrive has MORE",
       [](auto& s) {
         s.state_frames = 3;
         s.faults.cut = true;
       },
       std::nullopt},
      {"stale and misaddressed answers first", [](auto& s) { s.faults.decoys = true; }, SIMULATED},
      {"previous sequence number only", [](auto& s) { s.faults.seq_offset = -1; }, std::nullopt},
      {"addressed to node 1 only", [](auto& s) { s.faults.dest = 1; }, std::nullopt},
      {"addressed to all nodes", [](auto& s) { s.faults.dest = BROADCAST_ADDR; }, SIMULATED},
      {"damaged CRC", [](auto& s) { s.faults.bad_crc = true; }, std::nullopt},
      {"garbage first, frames split",
       [](auto& s) {
         s.faults.garbage = 64;
         s.faults.split = 7;
         s.faults.split_gap_ms = 10;
       },
       SIMULATED},
      {"slow answer", [](auto& s) { s.faults.delay_ms = 300; }, SIMULATED},
      {"count 4: S5 to S8 empty though sent",
       [](auto& s) { s.temp_count = 4; },
       Temperatures{21.5, 22.25, 19.8, 23.1, none, none, none, none},
       {1, 1, 1, 1, 0, 0, 0, 0},
       {1, 1, 1, 1, 0, 0, 0, 0}},
      {"readings change",
       [](auto& s) {
         // Commands count probes from 1. "temp 2 none" takes away the value alone; valid and
         // present stay true for that probe. The ASSERT leaves just this lambda, not the test.
         for (const char* line : {"temp 1 -12.34", "temp 2 none", "present 3 off", "valid 4 off"}) {
           ASSERT_TRUE(sim::apply_command(s, line).ok);
         }
       },
       Temperatures{-12.34, none, 19.8, 23.1, -18.4, 4.05, 25.0, 20.75},
       {1, 1, 1, 0, 1, 1, 1, 1},
       {1, 1, 0, 1, 1, 1, 1, 1}},
      {"back to normal", [](auto&) {}, SIMULATED},
  };
  const double window = short_handshake().poll_window_s;
  for (const PollCase& c : cases) {
    SCOPED_TRACE(c.name);
    InstrumentState state;
    c.setup(state);
    // Replaces the whole state, so no fault or changed reading carries over from the case before.
    sim.set_state(state);

    const double start = monotonic_seconds();
    const auto snapshot = worker.poll();
    const double seconds = monotonic_seconds() - start;
    // Stops the test before an empty snapshot or expectation could be dereferenced below.
    ASSERT_EQ(snapshot.has_value(), c.expected.has_value());
    if (!snapshot) {
      // Filtered or incomplete answers do not end a poll early; it keeps listening until the
      // window is over.
      EXPECT_GE(seconds, window);
      continue;
    }
    EXPECT_LT(seconds, window);  // it ends with the final frame
    EXPECT_EQ(snapshot->readings, testing::readings_of(*c.expected, c.present, c.valid));
    // The same object, not a copy: a poll reuses the record from the handshake.
    EXPECT_EQ(snapshot->device, worker.device());
    const double age = to_epoch_seconds(local_now()) - to_epoch_seconds(snapshot->timestamp);
    EXPECT_GE(age, 0.0);
    EXPECT_LT(age, 1.0);
  }
}

TEST_F(PollTest, SequenceWrapsFrom255To0AndZeroIsUsedLikeAnyOther) {
  // Each call uses up a number without sending anything. The loop ends once 253 has been handed
  // out, so the next poll takes 254.
  while (worker.next_seq() != 253) {
  }
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(worker.poll().has_value()) << "poll " << i;
  const auto requests = sim.requests();
  // The handshake's HELLO and four polls; the numbers skipped above left no request.
  ASSERT_EQ(requests.size(), 5u);
  EXPECT_EQ(requests[0].message_type, MSG_HELLO);
  EXPECT_EQ(requests[0].sequence, 1);
  const std::uint8_t expected[] = {254, 255, 0, 1};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(requests[i + 1].message_type, MSG_GET_ALL);
    EXPECT_EQ(requests[i + 1].sequence, expected[i]);
  }
}

TEST_F(PollTest, WithoutAPortThePollFails) {
  worker.close_serial();
  EXPECT_FALSE(worker.holds_port());
  EXPECT_EQ(worker.device(), nullptr);
  // A lost port throws, unlike a missed answer, which returns an empty result. Closing also drops
  // the device record.
  EXPECT_THROW(worker.poll(), SerialError);
}

}  // namespace
}  // namespace kaldo
