// The days that have a data file in a data folder.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/local_time.h"

namespace kaldo {

struct DayList {
  std::vector<LocalDate> days;       // oldest first, each once
  std::optional<std::string> error;  // the folder could not be read: the system's message
};

// The dates of the data files named by DailyStorage for `prefix` in `folder`
// (regular files only). A folder that does not exist yet has no days and no
// error. Only reads the folder's listing; never fails.
DayList days_with_data(const std::filesystem::path& folder, std::string_view prefix);

}  // namespace kaldo
