// The messages the logger publishes: topics and JSON bodies, built from the
// day files' rows exactly as they were written (two decimals, the file's own
// status codes and event kinds), so that a receiver can check them against
// the files.
#pragma once

#include <string>

#include "common/local_time.h"
#include "history/alarm_rows.h"
#include "model/sample.h"

namespace kaldo::mqtt {

// "<prefix>/<site>/<logger>" and the topics below it. The names are checked
// by the caller (topic_prefix_fault, topic_level_fault).
struct Topics {
  std::string base;

  Topics(const std::string& prefix, const std::string& site, const std::string& logger)
      : base(prefix + "/" + site + "/" + logger) {}
  std::string reading() const { return base + "/reading"; }
  std::string event() const { return base + "/event"; }
  std::string probe(int index) const { return base + "/probe/" + std::to_string(index + 1); }
  std::string availability() const { return base + "/availability"; }
};

inline constexpr const char* ONLINE = "online";
inline constexpr const char* OFFLINE = "offline";

// "2026-12-31T23:59:59+01:00": the local time with the computer's offset
// from UTC at that moment; whole seconds, as the day files hold them.
std::string iso_time_with_offset(LocalTime t);

// One data row: {"time", "replay", "model", "probes": [eight of
// {"probe": "S1", "temperature": 23.45 or null, "present", "valid",
// "status": "OK"}]}.
std::string reading_json(const Sample& row, bool replay);

// One probe's state of that row, for its retained topic: {"time", "probe",
// "temperature", "present", "valid", "status"}.
std::string probe_json(const Sample& row, int index);

// One alarm-file row, whatever its kind: {"time", "replay", "probe",
// "type" (the file's Typ code as written), "temperature", "threshold",
// "description"}; absent numbers are null.
std::string event_json(const AlarmRow& row, bool replay);

// Home Assistant's discovery message for one probe: its topic and body (a
// temperature sensor on the probe's retained topic, the status as an
// attribute, available while the logger is).
struct Discovery {
  std::string topic;
  std::string body;
};
Discovery discovery(const Topics& topics, const std::string& site, const std::string& logger,
                    int index);

}  // namespace kaldo::mqtt
