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
  nlohmann::ordered_json valid = nlohmann::ordered_json::array();
  nlohmann::ordered_json present = nlohmann::ordered_json::array();
  for (std::size_t i = 0; i < s.readings.count(); ++i) {
    const auto t = s.readings.temperature(i);
    temperatures.push_back(t ? nlohmann::ordered_json(*t) : nullptr);
    valid.push_back(s.readings.valid(i));
    present.push_back(s.readings.present(i));
  }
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
  nlohmann::ordered_json out{{"event", event_kind(event)}};
  std::visit(Overloaded{
                 [&](const Searching& e) { out["ports"] = e.ports; },
                 [](const NotFound&) {},
                 [&](const Connected& e) {
                   if (e.device) out["device"] = device_json(*e.device);
                 },
                 [&](const Sampled& e) { out = sample_json(e.snapshot); },
                 [&](const PollWarning& e) { out["count"] = e.failures; },
                 [&](const DebugError& e) { out["message"] = e.message; },
                 [&](const Disconnected& e) { out["reason"] = e.reason; },
             },
             event);
  return out;
}

std::string json_line(const nlohmann::ordered_json& object) {
  return object.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace kaldo::probe
