// The simulated instrument's answers and its command language: what tests and
// technicians rely on when they drive it.
#include <gtest/gtest.h>

#include "orvik_bus_at/orvik_bus_at.h"
#include "sim/instrument.h"

namespace kaldo::sim {
namespace {

Frame request(std::uint8_t type, std::uint8_t seq, std::uint8_t dest = CONTROLLER_ADDR) {
  Frame f;
  f.message_type = type;
  f.sequence = seq;
  f.source_addr = HOST_ADDR;
  f.dest_addr = dest;
  return f;
}

// Everything the answer puts on the line, decoded.
std::vector<Frame> decoded(const std::vector<Bytes>& wire, std::size_t* bad = nullptr) {
  FrameStreamDecoder decoder;
  std::vector<Frame> frames;
  for (const Bytes& chunk : wire) {
    for (Frame& f : decoder.feed(chunk)) frames.push_back(std::move(f));
  }
  if (bad != nullptr) *bad = decoder.bad_frames();
  return frames;
}

TEST(SimAnswer, StateComesInTheConfiguredNumberOfFramesWithMoreOnAllButTheLast) {
  InstrumentState state;
  state.state_frames = 3;
  const auto frames = decoded(answer(state, request(MSG_GET_ALL, 42)));
  ASSERT_EQ(frames.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(frames[i].message_type, MSG_STATE);
    EXPECT_EQ(frames[i].sequence, 42);
    EXPECT_EQ(frames[i].dest_addr, HOST_ADDR);
    EXPECT_EQ(frames[i].source_addr, CONTROLLER_ADDR);
    EXPECT_EQ(frames[i].more(), i < 2);
    EXPECT_FALSE(frames[i].payload.empty());
  }
  const FieldMap fields = collect_fields(frames);
  EXPECT_EQ(field_indexed(fields, F_TEMP_VALUE, 0), BusValue::of_integer(2150));
  EXPECT_EQ(field_indexed(fields, F_TEMP_VALUE, 7), BusValue::of_integer(2075));
  EXPECT_EQ(field_scalar(fields, F_TEMP_COUNT), BusValue::of_integer(8));

  state.faults.cut = true;
  const auto cut = decoded(answer(state, request(MSG_GET_ALL, 42)));
  ASSERT_EQ(cut.size(), 2u);
  EXPECT_TRUE(cut.back().more());
}

TEST(SimAnswer, HelloGetsDeviceInfoAndCapabilities) {
  const auto frames = decoded(answer(InstrumentState{}, request(MSG_HELLO, 0, BROADCAST_ADDR)));
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[0].message_type, MSG_DEVICE_INFO);
  EXPECT_EQ(frames[1].message_type, MSG_CAPABILITIES);
  const FieldMap fields = collect_fields(frames);
  EXPECT_EQ(field_scalar(fields, F_MODEL_NAME), BusValue::of_text("KALDO8"));
  EXPECT_EQ(field_scalar(fields, F_DEVICE_ROLE), BusValue::of_integer(ROLE_THERMOMETER));
}

TEST(SimAnswer, FaultsShapeTheAnswer) {
  InstrumentState state;
  state.state_frames = 1;

  // Decoys: a stale and a misaddressed copy before the real answer.
  state.faults.decoys = true;
  auto frames = decoded(answer(state, request(MSG_GET_ALL, 0)));
  ASSERT_EQ(frames.size(), 3u);
  EXPECT_EQ(frames[0].sequence, 255);
  EXPECT_NE(frames[1].dest_addr, HOST_ADDR);
  EXPECT_EQ(frames[2].sequence, 0);
  EXPECT_EQ(frames[2].dest_addr, HOST_ADDR);
  state.faults = {};

  state.faults.seq_offset = -1;
  state.faults.dest = 1;
  frames = decoded(answer(state, request(MSG_GET_ALL, 10)));
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0].sequence, 9);
  EXPECT_EQ(frames[0].dest_addr, 1);
  state.faults = {};

  // Junk is closed by a delimiter, so the answer behind it still decodes.
  state.faults.garbage = 50;
  std::size_t bad = 0;
  frames = decoded(answer(state, request(MSG_GET_ALL, 10)), &bad);
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_GE(bad, 1u);
  state.faults = {};

  state.faults.bad_crc = true;
  frames = decoded(answer(state, request(MSG_HELLO, 10)), &bad);
  EXPECT_TRUE(frames.empty());
  EXPECT_EQ(bad, 2u);
  state.faults = {};

  state.faults.silent = true;
  EXPECT_TRUE(answer(state, request(MSG_HELLO, 1)).empty());
  state.faults = {};
  EXPECT_TRUE(answer(state, request(MSG_PING, 1)).empty());
  EXPECT_TRUE(answer(state, request(MSG_HELLO, 1, 9)).empty());  // another node's request
}

TEST(SimCommands, ValidCommandsChangeTheSettings) {
  struct Case {
    const char* line;
    bool (*check)(const InstrumentState&);
  };
  const Case cases[] = {
      {"temp 3 -12.34", [](const auto& s) { return s.probes[2].centi == -1234; }},
      {"temp all none", [](const auto& s) { return !s.probes[0].centi && !s.probes[7].centi; }},
      {"temp 8 327.67", [](const auto& s) { return s.probes[7].centi == 32767; }},
      {"present 1 off", [](const auto& s) { return !s.probes[0].present && s.probes[1].present; }},
      {"valid all 0", [](const auto& s) { return !s.probes[0].valid && !s.probes[7].valid; }},
      {"count 12", [](const auto& s) { return s.temp_count == 12; }},
      {"model KALDO 8 Pro", [](const auto& s) { return s.model == "KALDO 8 Pro"; }},
      {"model", [](const auto& s) { return s.model.empty(); }},
      {"firmware 2.10.3",
       [](const auto& s) { return s.fw_major == 2 && s.fw_minor == 10 && s.fw_patch == 3; }},
      {"protocol 2.0", [](const auto& s) { return s.protocol_major == 2; }},
      {"role 5", [](const auto& s) { return s.role == 5; }},
      {"frames 4", [](const auto& s) { return s.state_frames == 4; }},
      {"baud 9600", [](const auto& s) { return s.baud == 9600; }},
      {"silent on", [](const auto& s) { return s.faults.silent; }},
      {"seq -1", [](const auto& s) { return s.faults.seq_offset == -1; }},
      {"addr 1", [](const auto& s) { return s.faults.dest == 1; }},
      {"split 5 40",
       [](const auto& s) { return s.faults.split == 5 && s.faults.split_gap_ms == 40; }},
      {"cut on", [](const auto& s) { return s.faults.cut; }},
      {"  # a comment", [](const auto&) { return true; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    InstrumentState state;
    const CommandResult result = apply_command(state, c.line);
    EXPECT_TRUE(result.ok) << result.message;
    EXPECT_TRUE(c.check(state));
  }

  InstrumentState state;
  apply_command(state, "silent on");
  apply_command(state, "garbage 9");
  EXPECT_TRUE(apply_command(state, "faults off").ok);
  EXPECT_FALSE(state.faults.silent);
  EXPECT_EQ(state.faults.garbage, 0);
  EXPECT_NE(apply_command(state, "status").message.find("probe 1 temp 21.50 present on valid on"),
            std::string::npos);
}

TEST(SimCommands, InvalidCommandsChangeNothing) {
  for (const char* line : {"temp 9 20", "temp 1 400", "temp 1 abc", "temp 1", "present 1 maybe",
                           "count -1", "firmware 1.2", "protocol 1", "frames 0", "baud 100",
                           "silent", "faults on", "launch", "temp 1 20 extra"}) {
    SCOPED_TRACE(line);
    InstrumentState state;
    const CommandResult result = apply_command(state, line);
    EXPECT_FALSE(result.ok);
    EXPECT_FALSE(result.message.empty());
    EXPECT_EQ(describe(state), describe(InstrumentState{}));
  }
}

}  // namespace
}  // namespace kaldo::sim
