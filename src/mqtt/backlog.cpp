#include "mqtt/backlog.h"

#include <algorithm>
#include <fstream>
#include <limits>
#include <set>
#include <system_error>

#include "storage/daily_storage.h"
#include "storage/day_reader.h"

namespace kaldo::mqtt {

namespace fs = std::filesystem;

namespace {

// The session syncs each row as a whole. A row is being appended when the
// file changed while it was read, or when its text after the last line end
// is the row read last and the file changed a moment ago; such a row waits
// for the next reading. A fragment that a crash left behind long ago (the
// reader skips what it can tell is cut) is taken as it reads.
struct Seen {
  std::uintmax_t size = 0;
  bool ok = false;
};

Seen size_of(const fs::path& file) {
  std::error_code ec;
  const auto size = fs::file_size(file, ec);
  return ec ? Seen{} : Seen{size, true};
}

// The text after the file's last line end (at most a row's worth).
std::string unfinished_tail(const fs::path& file, std::uintmax_t size) {
  constexpr std::uintmax_t MAX_ROW = 4096;
  const std::uintmax_t from = size > MAX_ROW ? size - MAX_ROW : 0;
  std::ifstream in(file, std::ios::binary);
  in.seekg(static_cast<std::streamoff>(from));
  std::string text(static_cast<std::size_t>(size - from), '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<std::size_t>(in.gcount()));
  const auto end = text.rfind('\n');
  return end == std::string::npos ? (from == 0 ? std::string() : text) : text.substr(end + 1);
}

bool changed_lately(const fs::path& file) {
  std::error_code ec;
  const auto when = fs::last_write_time(file, ec);
  return !ec && fs::file_time_type::clock::now() - when < std::chrono::seconds(60);
}

// The date and time at the start of a row's text.
std::optional<LocalTime> time_of(const std::string& text) {
  const auto first = text.find(';');
  if (first == std::string::npos) return std::nullopt;
  const auto second = text.find(';', first + 1);
  if (second == std::string::npos) return std::nullopt;
  return parse_row_timestamp(std::string_view(text).substr(0, first),
                             std::string_view(text).substr(first + 1, second - first - 1));
}

LocalTime time_of(const Sample& s) { return s.timestamp; }
LocalTime time_of(const AlarmRow& r) { return r.time; }

template <class Read>
auto read_settled(const fs::path& file, Read read) {
  const Seen before = size_of(file);
  auto rows = read(file);
  const Seen after = size_of(file);
  if (rows.empty()) return rows;
  if (!before.ok || !after.ok || before.size != after.size) {
    rows.pop_back();
    return rows;
  }
  const std::string tail = unfinished_tail(file, after.size);
  if (!tail.empty() && changed_lately(file) && time_of(tail) == time_of(rows.back()))
    rows.pop_back();
  return rows;
}

constexpr int ALL_ROWS = std::numeric_limits<int>::max();

std::vector<Sample> data_rows(const fs::path& file) {
  return read_settled(file, [](const fs::path& f) { return load_day_samples(f, ALL_ROWS); });
}

std::vector<AlarmRow> alarm_rows(const fs::path& file) {
  return read_settled(file, [](const fs::path& f) { return load_alarm_rows(f, ALL_ROWS); });
}

std::set<std::chrono::sys_days> days_with_files(const fs::path& folder, const std::string& prefix,
                                                LocalDate from) {
  std::set<std::chrono::sys_days> days;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path name = it->path().filename();
    for (const auto which : {DailyStorage::DayFile::data, DailyStorage::DayFile::alarms}) {
      if (const auto date = DailyStorage::date_of_day_file(prefix, name, which);
          date && std::chrono::sys_days(*date) >= std::chrono::sys_days(from))
        days.insert(std::chrono::sys_days(*date));
    }
  }
  return days;
}

}  // namespace

std::vector<Outgoing> read_backlog(const fs::path& folder, const std::string& prefix,
                                   const ForwardPosition& from) {
  std::vector<Outgoing> out;
  try {
    const DailyStorage names(folder, prefix);
    for (const auto day : days_with_files(folder, prefix, from.day)) {
      const LocalDate date(day);
      const bool first = date == from.day;
      auto rows = data_rows(names.day_file_path(date, DailyStorage::DayFile::data));
      auto events = alarm_rows(names.day_file_path(date, DailyStorage::DayFile::alarms));
      std::size_t r = first ? static_cast<std::size_t>(from.data_rows) : 0;
      std::size_t e = first ? static_cast<std::size_t>(from.alarm_rows) : 0;
      while (r < rows.size() || e < events.size()) {
        const bool take_row =
            e >= events.size() || (r < rows.size() && rows[r].timestamp <= events[e].time);
        Outgoing item;
        if (take_row) {
          item.kind = Outgoing::Kind::reading;
          item.row = std::move(rows[r++]);
        } else {
          item.kind = Outgoing::Kind::event;
          item.event = std::move(events[e++]);
        }
        item.after = {from.target, date, static_cast<int>(r), static_cast<int>(e)};
        out.push_back(std::move(item));
      }
    }
  } catch (...) {
    // Out of memory or a folder that cannot be named: what was read so far.
  }
  return out;
}

ForwardPosition end_of_files(const fs::path& folder, const std::string& prefix, LocalDate today,
                             std::string target) {
  ForwardPosition p{std::move(target), today, 0, 0};
  const auto days = days_with_files(
      folder, prefix, LocalDate{std::chrono::year{1}, std::chrono::January, std::chrono::day{1}});
  if (days.empty()) return p;
  const LocalDate newest(*days.rbegin());
  const DailyStorage names(folder, prefix);
  p.day = newest;
  p.data_rows =
      static_cast<int>(data_rows(names.day_file_path(newest, DailyStorage::DayFile::data)).size());
  p.alarm_rows = static_cast<int>(
      alarm_rows(names.day_file_path(newest, DailyStorage::DayFile::alarms)).size());
  return p;
}

}  // namespace kaldo::mqtt
