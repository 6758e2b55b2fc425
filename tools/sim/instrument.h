// The simulated instrument's settings and its answers: what it reports about
// itself and its probes, and which faults it injects. Pure data and pure
// functions; the Simulator puts them on a pseudo-terminal.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "orvik_bus_at/orvik_bus_at.h"

namespace kaldo::sim {

inline constexpr int PROBES = 8;

struct SimProbe {
  std::optional<std::int16_t> centi;  // hundredths of a degree; none: no temperature entry
  bool present = true;
  bool valid = true;
};

struct Faults {
  bool silent = false;    // answers nothing
  int garbage = 0;        // junk bytes, then a delimiter, before each answer
  bool bad_crc = false;   // every answer frame with a damaged CRC
  int seq_offset = 0;     // answers carry the request's sequence number plus this
  int dest = HOST_ADDR;   // the answers' destination address
  int split = 0;          // answers written in pieces of this many bytes ...
  int split_gap_ms = 30;  // ... this far apart
  int delay_ms = 0;       // wait before answering
  bool cut = false;       // the last STATE frame (the one without MORE) is never sent
  bool decoys = false;    // each answer is preceded by a stale and a misaddressed copy
};

struct InstrumentState {
  std::string model = "KALDO8";
  std::string model_code = "K8-8T";
  int fw_major = 1;
  int fw_minor = 4;
  int fw_patch = 0;
  std::string hardware = "B";  // sent as text; empty: not sent
  int protocol_major = 1;
  int protocol_minor = 0;
  int role = ROLE_THERMOMETER;
  int temp_count = PROBES;
  std::array<SimProbe, PROBES> probes{
      {{2150}, {2225}, {1980}, {2310}, {-1840}, {405}, {2500}, {2075}}};
  int state_frames = 3;  // STATE answer split over this many frames
  int baud = 0;          // pace the output like a line at this speed; 0: as fast as possible
  Faults faults;

  // Tests: HELLO answered by DEVICE_INFO alone when false; entries sent
  // instead of the generated ones when set.
  bool send_capabilities = true;
  std::optional<std::vector<FieldValue>> device_info_entries;
  std::optional<std::vector<FieldValue>> capabilities_entries;
  std::optional<std::vector<FieldValue>> state_entries;
};

// The frames (wire form) that answer `request`, in order, with the faults
// that change frames applied (CRC, sequence, address, cut, decoys, garbage):
// several byte strings, each to be written as a unit. Empty when the
// instrument stays silent or does not answer that request.
std::vector<Bytes> answer(const InstrumentState& state, const Frame& request);

// True when an answer to a request of `request_type` under `state` reaches a
// host intact: sent at all, with a good CRC, the request's sequence number,
// the host's (or everyone's) address and, for GET_ALL, every frame. Garbage, decoys, splits
// and delays do not spoil it (a delay longer than the host waits does, which
// only the host knows).
bool answer_is_sound(const InstrumentState& state, std::uint8_t request_type);

// The entries of each answer as the instrument builds them.
std::vector<FieldValue> device_info_entries(const InstrumentState& state);
std::vector<FieldValue> capabilities_entries(const InstrumentState& state);
std::vector<FieldValue> state_entries(const InstrumentState& state);

struct CommandResult {
  bool ok = true;
  std::string message;  // the error, or what a query prints
};

// One line of the command language (see COMMAND_HELP). Changes `state` only
// when the whole command is valid.
CommandResult apply_command(InstrumentState& state, std::string_view line);

// The settings, one "name value" per line, in the command language's terms.
std::string describe(const InstrumentState& state);

extern const char* const COMMAND_HELP;

}  // namespace kaldo::sim
