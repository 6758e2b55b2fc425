#include "mqtt/backlog.h"

#include <algorithm>
#include <fstream>
#include <limits>
#include <set>
#include <system_error>

#include "storage/daily_storage.h"
#include "storage/day_reader.h"
#include "storage/file_ops.h"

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

// Bytes [from, from + count) of a file; fewer when it is shorter.
std::optional<std::string> read_part(const fs::path& file, std::uintmax_t from,
                                     std::uintmax_t count) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  in.seekg(static_cast<std::streamoff>(from));
  if (!in) return std::nullopt;
  std::string text(static_cast<std::size_t>(count), '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<std::size_t>(in.gcount()));
  return text;
}

std::vector<Sample> parse_rows(const std::string& header, std::string_view body) {
  std::vector<char> text(header.begin(), header.end());
  text.insert(text.end(), body.begin(), body.end());
  const std::size_t size = text.size();
  text.resize(size + file_ops::FileBytes::PADDING, '\0');
  return parse_day_bytes({text.data(), size}, ALL_ROWS);
}

// The data rows of `file` from row `base` on, read from `mark` when it still
// fits the file, else from the whole file; `mark` is then moved to the end
// of the complete rows taken (or forgotten when that is not known).
struct DataRows {
  std::vector<Sample> rows;
  std::size_t base = 0;  // the row count of rows.front()
};

constexpr std::size_t MARK_LINE = 256;

// Where the file's rows start: a mark just past its header.
std::optional<BacklogReader::Mark> header_mark(const fs::path& file) {
  const auto head = read_part(file, 0, 64 * 1024);
  if (!head) return std::nullopt;
  const auto end = head->find('\n');
  if (end == std::string::npos) return std::nullopt;
  std::string header = head->substr(0, end + 1);
  const std::size_t line_from = header.size() > MARK_LINE ? header.size() - MARK_LINE : 0;
  std::string line = header.substr(line_from);
  return BacklogReader::Mark{std::move(header), end + 1, std::move(line), 0};
}

bool fits(const fs::path& file, const BacklogReader::Mark& mark, std::uintmax_t size) {
  if (size < mark.offset) return false;  // truncated
  return read_part(file, 0, mark.header.size()) == mark.header &&
         read_part(file, mark.offset - mark.last_line.size(), mark.last_line.size()) ==
             mark.last_line;
}

DataRows data_rows_from(const fs::path& file, int from_row,
                        std::optional<BacklogReader::Mark>& mark) {
  const Seen before = size_of(file);
  if (!before.ok) {
    mark.reset();
    return {};
  }
  if (!mark || mark->rows != from_row || !fits(file, *mark, before.size)) mark = header_mark(file);
  if (!mark) return {data_rows(file), 0};  // no header line end: the file as it reads
  auto added = read_part(file, mark->offset, before.size - mark->offset);
  if (!added) {
    mark.reset();
    return {};
  }
  const auto last_end = added->rfind('\n');
  const std::size_t complete = last_end == std::string::npos ? 0 : last_end + 1;
  std::vector<Sample> rows = parse_rows(mark->header, std::string_view(*added).substr(0, complete));
  const std::size_t complete_rows = rows.size();
  if (complete < added->size()) {
    auto tail = parse_rows(mark->header, std::string_view(*added).substr(complete));
    rows.insert(rows.end(), tail.begin(), tail.end());
  }
  // The same rule as read_settled: a row being appended waits.
  const Seen after = size_of(file);
  if (!rows.empty()) {
    if (!after.ok || before.size != after.size) {
      rows.pop_back();
    } else {
      const std::string tail = unfinished_tail(file, after.size);
      if (!tail.empty() && changed_lately(file) && time_of(tail) == time_of(rows.back()))
        rows.pop_back();
    }
  }
  DataRows out{std::move(rows), static_cast<std::size_t>(mark->rows)};
  if (out.rows.size() < complete_rows) {
    mark.reset();  // a complete row held back: where it starts is not known
  } else if (complete > 0) {
    std::string line = mark->last_line + added->substr(0, complete);
    if (line.size() > MARK_LINE) line.erase(0, line.size() - MARK_LINE);
    mark->offset += complete;
    mark->last_line = std::move(line);
    mark->rows += static_cast<int>(complete_rows);
  }
  return out;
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
  return BacklogReader().read(folder, prefix, from);
}

std::vector<Outgoing> BacklogReader::read(const fs::path& folder, const std::string& prefix,
                                          const ForwardPosition& from) {
  std::vector<Outgoing> out;
  try {
    const DailyStorage names(folder, prefix);
    for (const auto day : days_with_files(folder, prefix, from.day)) {
      const LocalDate date(day);
      const bool first = date == from.day;
      const fs::path data_file = names.day_file_path(date, DailyStorage::DayFile::data);
      std::optional<Mark> mark;
      if (const auto m = marks_.find(data_file); m != marks_.end()) mark = m->second;
      const int from_row = first ? from.data_rows : 0;
      auto [rows, base] = data_rows_from(data_file, from_row, mark);
      if (mark) {
        marks_.clear();  // only the newest file read grows
        marks_.emplace(data_file, *mark);
      }
      auto events = alarm_rows(names.day_file_path(date, DailyStorage::DayFile::alarms));
      std::size_t r = static_cast<std::size_t>(from_row);
      std::size_t e = first ? static_cast<std::size_t>(from.alarm_rows) : 0;
      if (r < base) r = base + rows.size();  // not read: nothing rather than a guess
      while (r < base + rows.size() || e < events.size()) {
        const auto row_at = [&](std::size_t i) -> Sample& { return rows[i - base]; };
        const bool have_row = r >= base && r < base + rows.size();
        const bool take_row =
            e >= events.size() || (have_row && row_at(r).timestamp <= events[e].time);
        Outgoing item;
        if (take_row) {
          item.kind = Outgoing::Kind::reading;
          item.row = std::move(row_at(r++));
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
