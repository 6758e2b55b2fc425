// The run marker: how a start tells that the run before it ended without
// closing (a power cut, a killed process). Each run leaves "running.json" in
// the settings folder (never in the data folder, which is the record) and
// removes it when it closes in order; a start that still finds one says so,
// with the time of the last row that reached the disk.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "common/local_time.h"

namespace kaldo {

inline constexpr const char* RUN_MARKER_NAME = "running.json";

// What a start learns of a run before it that did not close in order.
struct UncleanEnd {
  // When that run began; absent when its marker could not be read.
  std::optional<LocalTime> started;
  // The last readable row of the newest day file in the data folder; absent
  // when there is none.
  std::optional<LocalTime> last_row;
  bool operator==(const UncleanEnd&) const = default;
};

// At start, before anything is written: reads the marker an earlier run left
// in `settings_dir` and puts this run's own there (this process's id and
// `now`). Nothing when there was none: that run closed in order. Never fails:
// a marker that is damaged, or something else in its place, is an unclean
// end without a start time; a marker that cannot be written only means that
// the next start cannot tell. `data_dir` and `prefix` name the day files.
std::optional<UncleanEnd> take_run_marker(const std::filesystem::path& settings_dir,
                                          const std::filesystem::path& data_dir,
                                          std::string_view prefix, LocalTime now);

// At an orderly close, as the last step: removes the marker when it is this
// process's own. Never fails.
void clear_run_marker(const std::filesystem::path& settings_dir) noexcept;

}  // namespace kaldo
