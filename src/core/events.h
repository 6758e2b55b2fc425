// What the acquisition thread reports, one small type per kind of event.
// Payloads are never changed after they are posted.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/device.h"

namespace kaldo {

// A scan of these ports begins.
struct Searching {
  std::vector<std::string> ports;
};
// A whole scan found no instrument.
struct NotFound {};
// The instrument answered on its port and is held.
struct Connected {
  std::shared_ptr<const DeviceInfo> device;
};
// One poll's readings.
struct Sampled {
  StateSnapshot snapshot;
};
// `failures` polls in a row got no answer (1, 2, ...).
struct PollWarning {
  int failures = 0;
};
// Why a poll failed; for technicians, not for the window.
struct DebugError {
  std::string message;
};
// The instrument was given up (or acquisition paused); searching again.
struct Disconnected {
  std::string reason;
};

using Event =
    std::variant<Searching, NotFound, Connected, Sampled, PollWarning, DebugError, Disconnected>;

// "searching", "not_found", "connected", "sample", "poll_warning",
// "debug_error", "disconnected": the kinds' names at the edges (JSON).
std::string_view event_kind(const Event& event);

// Builds the visitor of std::visit from lambdas.
template <typename... F>
struct Overloaded : F... {
  using F::operator()...;
};
template <typename... F>
Overloaded(F...) -> Overloaded<F...>;

}  // namespace kaldo
