#include "probe/event_json.h"

#include "common/local_time.h"

namespace kaldo::probe {

namespace {

nlohmann::ordered_json device_json(const DeviceInfo& d) {
  return {{"model", d.model},           {"model_code", d.model_code},
          {"firmware", d.firmware},     {"hardware", d.hardware},
          {"protocol", d.protocol},     {"role", d.role},
          {"temp_count", d.temp_count}, {"port", d.port}};
}

nlohmann::ordered_json sample_json(const StateSnapshot& s) {
  nlohmann::ordered_json temperatures = nlohmann::ordered_json::array();
  for (const auto& t : s.temperatures)
    temperatures.push_back(t ? nlohmann::ordered_json(*t) : nullptr);
  nlohmann::ordered_json valid = nlohmann::ordered_json::array();
  for (const bool v : s.valid) valid.push_back(v);
  nlohmann::ordered_json present = nlohmann::ordered_json::array();
  for (const bool p : s.present) present.push_back(p);
  nlohmann::ordered_json out{{"event", "sample"},
                             {"timestamp", format_iso(s.timestamp)},
                             {"temperatures", std::move(temperatures)},
                             {"valid", std::move(valid)},
                             {"present", std::move(present)}};
  if (s.device) out["port"] = s.device->port;
  return out;
}

}  // namespace

nlohmann::ordered_json event_to_json(const Event& event) {
  const EventPayload& p = event.payload;
  const std::string& kind = event.kind;
  if (kind == "sample") {
    if (const auto* snapshot = std::get_if<StateSnapshot>(&p)) return sample_json(*snapshot);
  }
  nlohmann::ordered_json out{{"event", kind}};
  if (kind == "searching") {
    const auto* ports = std::get_if<std::vector<std::string>>(&p);
    out["ports"] = ports ? *ports : std::vector<std::string>{};
  } else if (kind == "connected") {
    if (const auto* device = std::get_if<std::shared_ptr<const DeviceInfo>>(&p);
        device && *device) {
      out["device"] = device_json(**device);
    }
  } else if (kind == "poll_warning") {
    if (const auto* count = std::get_if<int>(&p)) out["count"] = *count;
  } else if (kind == "debug_error" || kind == "disconnected") {
    if (const auto* text = std::get_if<std::string>(&p)) {
      out[kind == "debug_error" ? "message" : "reason"] = *text;
    }
  }
  return out;
}

std::string json_line(const nlohmann::ordered_json& object) {
  return object.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace kaldo::probe
