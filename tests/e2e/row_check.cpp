#include "row_check.h"

#include <chrono>
#include <map>
#include <optional>
#include <set>
#include <string_view>

namespace kaldo::e2e {

namespace {

constexpr std::size_t ROW_FIELDS = 36;
constexpr std::size_t PROBE_CELLS = 24;  // temperature, present, valid of eight probes
constexpr long EARLIEST = -1;            // seconds of a row's time from its answer's
constexpr long LATEST = 3;
constexpr std::size_t PROBLEMS_KEPT = 12;
constexpr std::string_view BOM = "\xEF\xBB\xBF";

std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  for (;;) {
    const auto at = text.find(separator);
    parts.push_back(text.substr(0, at));
    if (at == std::string_view::npos) return parts;
    text.remove_prefix(at + 1);
  }
}

std::optional<int> number(std::string_view text) {
  if (text.empty() || text.size() > 4) return std::nullopt;
  int value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

// Whole seconds since 1970 of a local date ("YYYY-MM-DD") and time ("HH:MM:SS").
std::optional<long> seconds_of(std::string_view date, std::string_view time) {
  const auto d = split(date, '-');
  const auto t = split(time, ':');
  if (d.size() != 3 || t.size() != 3) return std::nullopt;
  const auto y = number(d[0]), mo = number(d[1]), da = number(d[2]);
  const auto h = number(t[0]), mi = number(t[1]), s = number(t[2]);
  if (!y || !mo || !da || !h || !mi || !s) return std::nullopt;
  const std::chrono::year_month_day ymd{std::chrono::year{*y},
                                        std::chrono::month{static_cast<unsigned>(*mo)},
                                        std::chrono::day{static_cast<unsigned>(*da)}};
  if (!ymd.ok() || *h > 23 || *mi > 59 || *s > 59) return std::nullopt;
  return std::chrono::sys_days{ymd}.time_since_epoch().count() * 86400L + *h * 3600L + *mi * 60L +
         *s;
}

std::string join(const std::vector<std::string_view>& parts, std::size_t from, std::size_t count,
                 std::size_t step = 1, std::size_t take = 1) {
  std::string out;
  for (std::size_t i = from; i < from + count * step; i += step) {
    for (std::size_t k = 0; k < take; ++k) {
      if (!out.empty() || i != from || k != 0) out += ';';
      out += parts[i + k];
    }
  }
  return out;
}

struct Row {
  std::string where;  // "file:line"
  long seconds = 0;
  std::string cells;
  bool matched = false;
};

void note(RowCheck& check, std::string problem) {
  if (check.problems.size() < PROBLEMS_KEPT) check.problems.push_back(std::move(problem));
}

}  // namespace

RowCheck check_rows(const std::string& answer_log, const std::vector<DayText>& days) {
  RowCheck check;

  // The rows, by their probe cells.
  std::vector<Row> rows;
  std::map<std::string, std::vector<std::size_t>, std::less<>> by_cells;
  std::set<std::string, std::less<>> seen;
  for (const DayText& day : days) {
    std::string_view text = day.text;
    if (text.starts_with(BOM)) text.remove_prefix(BOM.size());
    auto lines = split(text, '\n');
    // The piece after the last row end is a row still being written, or torn.
    const std::string_view unfinished = lines.back();
    lines.pop_back();
    if (!unfinished.empty()) {
      ++check.rows;
      ++check.torn;
      note(check, day.name + ": ends inside a row: " + std::string(unfinished));
    }
    for (std::size_t n = 0; n < lines.size(); ++n) {
      const std::string where = day.name + ":" + std::to_string(n + 1);
      const std::string_view line = lines[n];
      if (n == 0 && line.starts_with("Data;Czas;")) continue;  // the header
      if (line.empty()) continue;
      ++check.rows;
      const auto fields = split(line, ';');
      const auto seconds =
          fields.size() >= 2 ? seconds_of(fields[0], fields[1]) : std::optional<long>();
      if (fields.size() != ROW_FIELDS || !seconds) {
        ++check.torn;
        note(check, where + ": not a whole row: " + std::string(line));
        continue;
      }
      if (!seen.insert(std::string(line)).second) {
        ++check.duplicated;
        note(check, where + ": a second copy of " + std::string(line));
        continue;
      }
      by_cells[join(fields, 4, 8, 4, 3)].push_back(rows.size());
      rows.push_back({where, *seconds, {}, false});
    }
  }

  // Each answer takes the earliest free row with its cells and a fitting time.
  std::size_t line_number = 0;
  for (const std::string_view line : split(answer_log, '\n')) {
    ++line_number;
    if (line.empty()) continue;
    ++check.answered;
    const auto fields = split(line, ';');
    const auto stamp = split(fields[0], 'T');
    const auto seconds = stamp.size() == 2
                             ? seconds_of(stamp[0], stamp[1].substr(0, stamp[1].find('.')))
                             : std::optional<long>();
    if (fields.size() != 1 + PROBE_CELLS || !seconds) {
      ++check.missing;
      note(check,
           "answer log line " + std::to_string(line_number) + " unreadable: " + std::string(line));
      continue;
    }
    const std::string cells = join(fields, 1, PROBE_CELLS);
    Row* found = nullptr;
    if (const auto candidates = by_cells.find(cells); candidates != by_cells.end()) {
      for (const std::size_t i : candidates->second) {
        const long delta = rows[i].seconds - *seconds;
        if (!rows[i].matched && delta >= EARLIEST && delta <= LATEST) {
          found = &rows[i];
          break;
        }
      }
    }
    if (found) {
      found->matched = true;
      ++check.matched;
    } else {
      ++check.missing;
      note(check, "no row for the poll answered at " + std::string(fields[0]) + " with " + cells);
    }
  }
  for (const Row& row : rows) {
    if (row.matched) continue;
    ++check.unexpected;
    note(check, row.where + ": answers no poll");
  }
  return check;
}

std::string describe(const RowCheck& c) {
  std::string out;
  const auto line = [&out](const char* name, long value) {
    out += name;
    out += ' ';
    out += std::to_string(value);
    out += '\n';
  };
  line("answered", c.answered);
  line("rows", c.rows);
  line("matched", c.matched);
  line("missing", c.missing);
  line("duplicated", c.duplicated);
  line("torn", c.torn);
  line("unexpected", c.unexpected);
  for (const std::string& p : c.problems) out += "problem: " + p + '\n';
  return out;
}

}  // namespace kaldo::e2e
