// The handshake over pseudo-terminals against the simulated instrument. All
// cases are probed at once, so the suite pays the 1.8 s window only once.
#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <optional>
#include <vector>

#include "common/local_time.h"
#include "core/acquisition_worker.h"
#include "serial/serial_port.h"
#include "sim/simulator.h"

namespace kaldo {
namespace {

using sim::InstrumentState;

FieldAddress at(std::uint16_t id) { return {id}; }

// The setup changes a default InstrumentState before its simulator starts.
struct HandshakeCase {
  const char* name;
  std::function<void(InstrumentState&)> setup;
  std::optional<DeviceInfo> expected;  // without port; nothing: rejected
};

// The port stays empty because a pseudo-terminal's path is known only once its simulator exists;
// the test fills it in.
DeviceInfo info(std::string model, std::string code, std::string firmware, std::string hardware,
                int role, int count) {
  return {std::move(model),
          std::move(code),
          std::move(firmware),
          std::move(hardware),
          "1.0",
          role,
          count,
          ""};
}

// Capabilities are switched off so that these entries alone make up the answer. Otherwise a count
// sent there would override the one given here.
void entries(InstrumentState& s, std::vector<FieldValue> device_info) {
  s.device_info_entries = std::move(device_info);
  s.send_capabilities = false;
}

const DeviceInfo SIMULATED = info("KALDO8", "K8-8T", "1.4.0", "B", 2, 8);

const std::vector<HandshakeCase>& cases() {
  // Built on the first call, when SIMULATED is already initialised, and kept, so both loops in the
  // test see the same cases under the same index.
  static const std::vector<HandshakeCase> all{
      {"one DEVICE_INFO frame: major 1, count 8, role 2",
       [](auto& s) {
         entries(s, {u8_entry(at(F_PROTOCOL_MAJOR), 1), u8_entry(at(F_TEMP_COUNT), 8),
                     enum8_entry(at(F_DEVICE_ROLE), 2)});
       },
       info("KALDO", "KALDO", "0.0.0", "", 2, 8)},
      {"the simulator's full answer", [](auto&) {}, SIMULATED},
      {"role 5 with a lower-case kaldo model",
       [](auto& s) {
         sim::apply_command(s, "role 5");
         sim::apply_command(s, "model kaldo lab");
       },
       info("kaldo lab", "K8-8T", "1.4.0", "B", 5, 8)},
      {"no role entry",
       [](auto& s) {
         entries(s, {text_entry(at(F_MODEL_NAME), "ORVIK T"), u8_entry(at(F_PROTOCOL_MAJOR), 1),
                     u8_entry(at(F_TEMP_COUNT), 4)});
       },
       info("ORVIK T", "ORVIK T", "0.0.0", "", 0, 4)},
      {"empty model name, integer model code",
       [](auto& s) {
         entries(s, {text_entry(at(F_MODEL_NAME), ""), u16_entry(at(F_MODEL_CODE), 4711),
                     u8_entry(at(F_PROTOCOL_MAJOR), 1), u8_entry(at(F_TEMP_COUNT), 8),
                     u8_entry(at(F_HW_VERSION), 0)});
       },
       info("4711", "4711", "0.0.0", "", 0, 8)},
      {"count in both answers: the later one wins",
       [](auto& s) {
         s.device_info_entries = {u8_entry(at(F_PROTOCOL_MAJOR), 1), u8_entry(at(F_TEMP_COUNT), 4)};
         // Capabilities stay on here, so both answers arrive and their entries are merged in
         // order: 4, then 6, gives 6.
         s.capabilities_entries = {u8_entry(at(F_TEMP_COUNT), 6)};
       },
       info("KALDO", "KALDO", "0.0.0", "", 0, 6)},
      {"stale and misaddressed answers around it", [](auto& s) { s.faults.decoys = true; },
       SIMULATED},
      {"garbage, split frames, slow answer",
       [](auto& s) {
         s.faults.garbage = 40;
         s.faults.split = 5;
         s.faults.split_gap_ms = 15;
         // The delay takes a sixth of the 1.8 s window, which leaves room for the split frames.
         s.faults.delay_ms = 300;
       },
       SIMULATED},
      {"answer sent to all nodes", [](auto& s) { s.faults.dest = BROADCAST_ADDR; }, SIMULATED},
      {"protocol major 2", [](auto& s) { s.protocol_major = 2; }, std::nullopt},
      {"no protocol major",
       [](auto& s) {
         // Count and role would both be accepted, so the missing major decides.
         entries(s, {u8_entry(at(F_TEMP_COUNT), 8), u8_entry(at(F_DEVICE_ROLE), 2)});
       },
       std::nullopt},
      {"count 0", [](auto& s) { s.temp_count = 0; }, std::nullopt},
      {"count 9", [](auto& s) { s.temp_count = 9; }, std::nullopt},
      {"count as text",
       [](auto& s) {
         entries(s, {u8_entry(at(F_PROTOCOL_MAJOR), 1), text_entry(at(F_TEMP_COUNT), "8")});
       },
       std::nullopt},
      {"role 5 with another model",
       [](auto& s) {
         sim::apply_command(s, "role 5");
         // Role 5 passed above with "kaldo lab"; the model alone makes the difference.
         sim::apply_command(s, "model ORVIK X");
       },
       std::nullopt},
      {"silent", [](auto& s) { s.faults.silent = true; }, std::nullopt},
      {"previous sequence number", [](auto& s) { s.faults.seq_offset = -1; }, std::nullopt},
      {"addressed to node 1", [](auto& s) { s.faults.dest = 1; }, std::nullopt},
      {"damaged CRC", [](auto& s) { s.faults.bad_crc = true; }, std::nullopt},
  };
  return all;
}

struct Outcome {
  std::optional<ProbedPort> probed;
  double seconds = 0;
};

TEST(Handshake, AcceptsCompatibleLoggersAndRejectsTheRestAfterTheFullWindow) {
  EventQueue queue;
  std::vector<std::unique_ptr<sim::Simulator>> sims;
  // Held by pointer because each thread keeps a reference to its worker while this vector still
  // grows; stored by value, the workers would move.
  std::vector<std::unique_ptr<AcquisitionWorker>> workers;
  // Declared last so that it is destroyed first. The destructor of a future from std::async waits
  // for its task, so when an ASSERT leaves the test early, workers and simulators outlive the
  // threads using them.
  std::vector<std::future<Outcome>> futures;
  for (const HandshakeCase& c : cases()) {
    InstrumentState state;
    c.setup(state);
    sims.push_back(std::make_unique<sim::Simulator>(state));
    workers.push_back(std::make_unique<AcquisitionWorker>(queue));
    futures.push_back(
        std::async(std::launch::async, [&worker = *workers.back(), path = sims.back()->path()] {
          // Timed inside the thread, so waiting for a turn in the loop below does not count.
          const double start = monotonic_seconds();
          Outcome outcome{worker.probe_port(path)};
          outcome.seconds = monotonic_seconds() - start;
          return outcome;
        }));
  }

  for (std::size_t i = 0; i < cases().size(); ++i) {
    const HandshakeCase& c = cases()[i];
    SCOPED_TRACE(c.name);
    const std::string& path = sims[i]->path();
    Outcome outcome = futures[i].get();
    // There is no early stop, and a stop would not be missed by more than a read.
    EXPECT_GE(outcome.seconds, HANDSHAKE_WINDOW_S);
    // The extra second allows for a last read and for a loaded machine running all the probes
    // together.
    EXPECT_LT(outcome.seconds, HANDSHAKE_WINDOW_S + 1.0);
    // One HELLO per probe, with no repeat inside the window. The ASSERT also guards the index
    // below.
    ASSERT_EQ(sims[i]->requests().size(), 1u);
    EXPECT_EQ(sims[i]->requests()[0].message_type, MSG_HELLO);
    // True even after success: the open port belongs to the returned ProbedPort, and probing does
    // not make the worker adopt it.
    EXPECT_FALSE(workers[i]->holds_port());

    if (c.expected) {
      ASSERT_TRUE(outcome.probed.has_value());
      DeviceInfo expected = *c.expected;
      expected.port = path;
      EXPECT_EQ(*outcome.probed->device, expected);
      ASSERT_TRUE(outcome.probed->serial);
      EXPECT_TRUE(outcome.probed->serial->is_open());
    } else {
      EXPECT_FALSE(outcome.probed.has_value());
      // Closed again: the port can be opened anew.
      EXPECT_NO_THROW(open_serial_port(path, BAUDRATE, PORT_READ_TIMEOUT_MS));
    }
  }
  EXPECT_EQ(queue.size(), 0u);  // a handshake posts nothing
}

// A port that fails to open has nothing to listen to, so the window is skipped. The result is
// empty, as for a silent instrument, and no exception comes out.
TEST(Handshake, PortThatCannotBeOpenedFailsAtOnce) {
  EventQueue queue;
  AcquisitionWorker worker(queue);
  const double start = monotonic_seconds();
  EXPECT_FALSE(worker.probe_port("/nonexistent/ttyUSB0").has_value());
  // Well below the 1.8 s that a full window would take.
  EXPECT_LT(monotonic_seconds() - start, 0.5);
  EXPECT_FALSE(worker.holds_port());
}

}  // namespace
}  // namespace kaldo
