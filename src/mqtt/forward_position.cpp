/*
 * Keeps a ForwardPosition as a small JSON file, and on loading accepts it only when the day parses
 * and neither count is negative.
 */
#include "mqtt/forward_position.h"

#include <nlohmann/json.hpp>

#include "common/atomic_file.h"
#include "settings/settings.h"
#include "storage/day_reader.h"
#include "storage/file_ops.h"

namespace kaldo::mqtt {

namespace fs = std::filesystem;

fs::path position_file() { return settings_file().parent_path() / "mqtt_position.json"; }

std::optional<ForwardPosition> load_position(const fs::path& file, PositionReading* reading) {
  PositionReading ignored;
  PositionReading& r = reading ? *reading : ignored;
  std::error_code ec;
  // When the check itself fails, the file counts as damaged, not missing: the publisher then sends
  // today again from its first row instead of starting at the end of the files.
  if (!fs::exists(file, ec) && !ec) {
    r = PositionReading::missing;
    return std::nullopt;
  }
  // Set before reading, so that each early return or exception below reports damaged.
  r = PositionReading::damaged;
  try {
    const auto bytes = file_ops::read_whole(file);
    if (!bytes) return std::nullopt;
    const auto doc = nlohmann::json::parse(bytes->data.get(), bytes->data.get() + bytes->size);
    ForwardPosition p;
    p.target = doc.at("target").get<std::string>();
    const auto day = parse_row_timestamp(doc.at("day").get<std::string>(), "00:00:00");
    p.data_rows = doc.at("data_rows").get<int>();
    p.alarm_rows = doc.at("alarm_rows").get<int>();
    if (!day || p.data_rows < 0 || p.alarm_rows < 0) return std::nullopt;
    p.day = local_date(*day);
    r = PositionReading::good;
    return p;
  } catch (...) {
    return std::nullopt;
  }
}

void save_position(const fs::path& file, const ForwardPosition& p) {
  nlohmann::ordered_json doc;
  doc["target"] = p.target;
  doc["day"] = format_date(p.day);
  doc["data_rows"] = p.data_rows;
  doc["alarm_rows"] = p.alarm_rows;
  fs::path temp = file;
  temp += ".tmp";
  // With replace, invalid UTF-8 in the target is still written; the strict handler would throw a
  // json exception, and the publisher's save catches only FileError.
  write_atomically(file, temp,
                   doc.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n");
}

}  // namespace kaldo::mqtt
