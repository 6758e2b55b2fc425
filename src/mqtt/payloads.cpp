/*
 * Turns a stored sample or alarm row into the JSON a subscriber receives, and builds the Home
 * Assistant discovery message. The row messages are joined by hand, with json_text quoting the
 * strings and number passing numerals through as text, while discovery fills an ordered JSON
 * object. probe_fields serves both reading_json and probe_json, so a probe looks the same in both.
 * The discovery templates read probe_json's keys by name, so the two must change together.
 */
#include "mqtt/payloads.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>

#include "model/temperature_text.h"
#include "storage/day_columns.h"

namespace kaldo::mqtt {

namespace {

// The result already carries its quotation marks and escapes, so callers add none; letters outside
// ASCII stay as UTF-8.
std::string json_text(std::string_view text) {
  // Replacement characters rather than an exception for text that is not
  // UTF-8: the readers hand on only valid rows, but a message never throws.
  return nlohmann::json(std::string(text))
      .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// The day files' text of the number, with a point for JSON.
std::string number(std::optional<double> value) {
  std::string text = temperature_file_text(value);
  // The numeral goes in as raw text, so "23,50" becomes 23.50 and keeps its last zero. An empty
  // text has to become null, because a key with nothing after its colon is not JSON.
  if (text.empty()) return "null";
  std::replace(text.begin(), text.end(), ',', '.');
  return text;
}

const char* truth(bool b) { return b ? "true" : "false"; }

// Appends bare members without braces, so that probe_json can put the time before them in the same
// object.
void probe_fields(const Sample& row, int index, std::string& out) {
  const auto i = static_cast<std::size_t>(index);
  out += "\"probe\":" + json_text(probe_label(index));
  out += ",\"temperature\":" + number(row.temperature_at(i));
  out += ",\"present\":";
  out += truth(row.present_at(i));
  out += ",\"valid\":";
  out += truth(row.valid_at(i));
  out += ",\"status\":" + json_text(row.status_text(i));
}

// Letters, digits, "_" and "-" only, as Home Assistant's ids must be.
std::string id_text(std::string_view text) {
  std::string out;
  for (const char c : text) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '_' || c == '-';
    out += plain ? c : '_';
  }
  return out;
}

}  // namespace

std::string iso_time_with_offset(LocalTime t) {
  using namespace std::chrono;
  const auto whole = floor<seconds>(t);
  const double epoch = to_epoch_seconds(whole);
  const long long local = whole.time_since_epoch().count();
  // The wall-clock count is read as if it were UTC, so subtracting the true epoch seconds leaves
  // the zone offset. Local 13:00 against 11:00 UTC gives 7200 s, so 120 minutes and "+02:00".
  const long long offset_minutes = std::llround((static_cast<double>(local) - epoch) / 60.0);
  // The sign is printed apart, so hours and minutes are split from the absolute value: -210 gives
  // 210, then 3 and 30, "-03:30".
  const long long a = std::llabs(offset_minutes);
  char buf[16];
  std::snprintf(buf, sizeof buf, "%c%02lld:%02lld", offset_minutes < 0 ? '-' : '+', a / 60, a % 60);
  std::string text = format_date(local_date(whole)) + "T" + format_time(whole);
  return text + buf;
}

std::string reading_json(const Sample& row, bool replay) {
  std::string out = "{\"time\":" + json_text(iso_time_with_offset(row.timestamp));
  out += ",\"replay\":";
  out += truth(replay);
  out += ",\"model\":" + json_text(row.model());
  out += ",\"probes\":[";
  for (int i = 0; i < MAX_PROBES; ++i) {
    if (i > 0) out += ',';
    out += '{';
    probe_fields(row, i, out);
    out += '}';
  }
  out += "]}";
  return out;
}

std::string probe_json(const Sample& row, int index) {
  std::string out = "{\"time\":" + json_text(iso_time_with_offset(row.timestamp)) + ",";
  probe_fields(row, index, out);
  out += '}';
  return out;
}

std::string event_json(const AlarmRow& row, bool replay) {
  std::string out = "{\"time\":" + json_text(iso_time_with_offset(row.time));
  out += ",\"replay\":";
  out += truth(replay);
  out += ",\"probe\":" + json_text(row.probe);
  out += ",\"type\":" + json_text(row.kind);
  out += ",\"temperature\":" + number(row.temperature);
  out += ",\"threshold\":" + number(row.threshold);
  out += ",\"description\":" + json_text(row.description);
  out += '}';
  return out;
}

Discovery discovery(const Topics& topics, const std::string& site, const std::string& logger,
                    int index) {
  // The whole string is cleaned at once, so a site "Lab 2" contributes "Lab_2"; the untouched
  // names still appear in the device name below.
  const std::string node = id_text("kaldo8_" + site + "_" + logger);
  const std::string label = probe_label(index);
  // Counts from one like Topics::probe, so index 0 is "s1" here and "/probe/1" there.
  const std::string object = "s" + std::to_string(index + 1);
  nlohmann::ordered_json body;
  body["name"] = label;
  body["unique_id"] = node + "_" + object;
  body["object_id"] = node + "_" + object;
  body["state_topic"] = topics.probe(index);
  body["value_template"] = "{{ value_json.temperature }}";
  body["json_attributes_topic"] = topics.probe(index);
  body["json_attributes_template"] =
      "{{ {'status': value_json.status, 'present': value_json.present, 'valid': "
      "value_json.valid} | tojson }}";
  body["unit_of_measurement"] = "°C";
  body["device_class"] = "temperature";
  body["state_class"] = "measurement";
  body["availability_topic"] = topics.availability();
  body["payload_available"] = ONLINE;
  body["payload_not_available"] = OFFLINE;
  // The probes of one logger send the same identifier, which makes Home Assistant group them as
  // one device.
  body["device"] = {{"identifiers", nlohmann::ordered_json::array({node})},
                    {"name", site + " " + logger},
                    {"manufacturer", "ORVIK"},
                    {"model", "KALDO8"}};
  return {"homeassistant/sensor/" + node + "/" + object + "/config",
          body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)};
}

}  // namespace kaldo::mqtt
