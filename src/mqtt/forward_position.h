// How far the broker has acknowledged the day files: the day and the count of
// data rows and alarm rows of that day's files, kept in the settings folder
// so that a restart, a broker outage or a network cut picks up where the
// broker's last acknowledgement left off.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "common/local_time.h"

namespace kaldo::mqtt {

struct ForwardPosition {
  // Which broker, topics and data folder the counts belong to; another
  // target starts afresh.
  std::string target;
  LocalDate day{};
  int data_rows = 0;   // rows of the day's data file acknowledged
  int alarm_rows = 0;  // rows of its alarm file acknowledged

  bool operator==(const ForwardPosition&) const = default;
};

// "mqtt_position.json" beside settings.json.
std::filesystem::path position_file();

enum class PositionReading { missing, good, damaged };

// Never fails: a missing file, or one that cannot be read or is not what
// save_position writes, gives nothing, and `reading` says which.
std::optional<ForwardPosition> load_position(const std::filesystem::path& file,
                                             PositionReading* reading = nullptr);

// Written in one step and synced (write_atomically): a crash leaves the old
// position or the new one. Throws FileError (a full disk, say) and leaves
// the old file as it was.
void save_position(const std::filesystem::path& file, const ForwardPosition& position);

}  // namespace kaldo::mqtt
