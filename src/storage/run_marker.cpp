#include "storage/run_marker.h"

#include <algorithm>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <system_error>
#include <vector>

#include "common/atomic_file.h"
#include "storage/daily_storage.h"
#include "storage/day_reader.h"
#include "storage/file_ops.h"
#include "storage/folder_lock_os.h"

namespace kaldo {

namespace {

namespace fs = std::filesystem;

struct Marker {
  std::int64_t pid = 0;
  LocalTime started;
};

// The marker's content; nothing when it is not one this program writes.
std::optional<Marker> read_marker(const fs::path& path) {
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) return std::nullopt;
  const auto bytes = file_ops::read_whole(path);
  if (!bytes) return std::nullopt;
  const auto json =
      nlohmann::json::parse(bytes->data.get(), bytes->data.get() + bytes->size, nullptr, false);
  if (!json.is_object()) return std::nullopt;
  const auto pid = json.find("pid");
  const auto started = json.find("started");
  if (pid == json.end() || !pid->is_number_integer() || started == json.end() ||
      !started->is_string())
    return std::nullopt;
  // "YYYY-MM-DD HH:MM:SS", as the day files hold them in two fields.
  const std::string& text = started->get_ref<const std::string&>();
  const std::size_t space = text.find(' ');
  if (space == std::string::npos) return std::nullopt;
  const auto when = parse_row_timestamp(std::string_view(text).substr(0, space),
                                        std::string_view(text).substr(space + 1));
  if (!when) return std::nullopt;
  return Marker{pid->get<std::int64_t>(), *when};
}

// The last row of the newest day files; a day begun just before the end
// may hold its header alone, so a few days back are looked at.
std::optional<LocalTime> last_row_on_disk(const fs::path& data_dir, std::string_view prefix) {
  constexpr std::size_t DAYS_LOOKED_AT = 3;
  std::vector<std::pair<LocalDate, fs::path>> days;
  std::error_code ec;
  for (auto it = fs::directory_iterator(data_dir, ec); !ec && it != fs::directory_iterator();
       it.increment(ec)) {
    if (const auto date = DailyStorage::date_of_day_file(prefix, it->path().filename()))
      days.emplace_back(*date, it->path());
  }
  std::sort(days.begin(), days.end(),
            [](const auto& a, const auto& b) { return a.first > b.first; });
  for (std::size_t i = 0; i < days.size() && i < DAYS_LOOKED_AT; ++i) {
    if (const auto t = last_row_time(days[i].second)) return t;
  }
  return std::nullopt;
}

}  // namespace

std::optional<UncleanEnd> take_run_marker(const fs::path& settings_dir, const fs::path& data_dir,
                                          std::string_view prefix, LocalTime now) {
  std::optional<UncleanEnd> unclean;
  const fs::path path = settings_dir / RUN_MARKER_NAME;
  try {
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(path, ec);
    if (status.type() != fs::file_type::not_found) {
      unclean.emplace();
      if (const auto marker = read_marker(path)) unclean->started = marker->started;
      unclean->last_row = last_row_on_disk(data_dir, prefix);
      // A folder in the marker's place is the user's: it stays.
      if (!fs::is_directory(status)) fs::remove(path, ec);
    }
    fs::create_directories(settings_dir, ec);
    const nlohmann::json marker{{"pid", lock_os::own_pid()}, {"started", format_date_time(now)}};
    fs::path temp = path;
    temp += ".tmp";
    write_atomically(path, temp, marker.dump() + "\n");
  } catch (...) {
    // Without a marker of its own this run's end can't be told; it runs on.
  }
  return unclean;
}

void clear_run_marker(const fs::path& settings_dir) noexcept {
  try {
    const fs::path path = settings_dir / RUN_MARKER_NAME;
    const auto marker = read_marker(path);
    if (!marker || marker->pid != lock_os::own_pid())
      return;  // another copy's, or not ours to judge
    std::error_code ec;
    fs::remove(path, ec);
  } catch (...) {
  }
}

}  // namespace kaldo
