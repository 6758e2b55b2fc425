#include "history/day_list.h"

#include <algorithm>
#include <system_error>

#include "common/file_error.h"
#include "storage/daily_storage.h"

namespace kaldo {

DayList days_with_data(const std::filesystem::path& folder, std::string_view prefix) {
  DayList list;
  try {
    std::error_code ec;
    if (!std::filesystem::exists(folder, ec) && !ec) return list;
    std::filesystem::directory_iterator it(folder, ec);
    // Entries that fail part-way end the listing; what was listed stays.
    for (const std::filesystem::directory_iterator end; !ec && it != end; it.increment(ec)) {
      std::error_code type_ec;
      if (!it->is_regular_file(type_ec)) continue;
      if (const auto date = DailyStorage::date_of_day_file(prefix, it->path().filename()))
        list.days.push_back(*date);
    }
    if (ec) list.error = FileError(ec, folder).what();
  } catch (const std::exception& e) {
    list.error = e.what();
  }
  std::sort(list.days.begin(), list.days.end());
  list.days.erase(std::unique(list.days.begin(), list.days.end()), list.days.end());
  return list;
}

}  // namespace kaldo
