// The diagnostic form of the acquisition events: one JSON object per event,
// as kaldo8_probe prints them.
#pragma once

#include <nlohmann/json.hpp>

#include "core/event_queue.h"

namespace kaldo::probe {

// {"event": <kind>, ...}: "searching" with "ports", "connected" with
// "device" (every DeviceInfo field), "sample" with "timestamp",
// "temperatures" (null when absent), "valid" and "present", "poll_warning"
// with "count", "debug_error" with "message", "disconnected" with "reason".
nlohmann::ordered_json event_to_json(const Event& event);

// The object on one line; text that is not UTF-8 is replaced, never thrown on.
std::string json_line(const nlohmann::ordered_json& object);

}  // namespace kaldo::probe
