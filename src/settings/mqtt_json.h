// The "mqtt" object of settings.json, read and written by the settings file's
// loader and saver only.
#pragma once

#include <nlohmann/json.hpp>

#include "settings/mqtt_settings.h"

namespace kaldo::settings_detail {

// Each member on its own: a value of the wrong type or out of range keeps
// its default, a missing member too (a file of an older version has none).
MqttSettings mqtt_from_json(const nlohmann::json* object);
nlohmann::ordered_json mqtt_to_json(const MqttSettings& s);

}  // namespace kaldo::settings_detail
