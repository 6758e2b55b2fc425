#include "history/alarm_rows.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <memory>
#include <span>
#include <string_view>

#include "common/decimal_text.h"
#include "common/utf8_text.h"
#include "storage/csv_scanner.h"
#include "storage/day_columns.h"
#include "storage/file_ops.h"

namespace kaldo {

namespace {

enum AlarmColumn { DATE, TIME, PROBE, KIND, TEMPERATURE, THRESHOLD, DESCRIPTION, COLUMNS };

std::optional<double> number(std::string_view text) {
  if (text.empty()) return std::nullopt;
  const auto value = parse_decimal(text, {.decimal_comma = true});
  if (!value || !std::isfinite(*value)) return std::nullopt;
  return value;
}

}  // namespace

std::vector<AlarmRow> load_alarm_rows(const std::filesystem::path& path, int max_rows,
                                      DayFileReport* report) {
  DayFileReport ignored;
  DayFileReport& found = report ? *report : ignored;
  found = {};
  std::vector<AlarmRow> rows;
  try {
    std::optional<file_ops::FileBytes> text = file_ops::read_whole(path);
    if (!text) return {};
    std::span<char> body(text->data.get(), text->size);
    if (std::string_view(body.data(), body.size()).starts_with(UTF8_BOM))
      body = body.subspan(UTF8_BOM.size());
    const bool file_is_utf8 = is_valid_utf8(std::string_view(body.data(), body.size()));

    CsvScanner scanner(body);
    std::vector<std::string_view> fields;
    if (!scanner.next_row(fields) || (!file_is_utf8 && !all_valid_utf8(fields))) return {};
    const auto& names = alarm_file_columns();
    std::array<std::size_t, COLUMNS> position;
    position.fill(SIZE_MAX);
    for (std::size_t i = 0; i < fields.size(); ++i) {
      for (std::size_t c = 0; c < names.size(); ++c) {
        if (fields[i] == names[c]) position[c] = i;
      }
    }
    found.own_header = std::equal(fields.begin(), fields.end(), names.begin(), names.end());

    int count = 0;
    while (count < max_rows && scanner.next_row(fields)) {
      if (fields.empty()) continue;
      ++count;
      if (!file_is_utf8 && !all_valid_utf8(fields)) continue;
      // This program writes every column, so under its own header a shorter
      // row is what a crash left of one.
      if (found.own_header && fields.size() < names.size()) continue;
      const auto cell = [&](AlarmColumn column) -> std::string_view {
        const std::size_t at = position[column];
        return at < fields.size() ? fields[at] : std::string_view();
      };
      const auto time = parse_row_timestamp(cell(DATE), cell(TIME));
      if (!time) continue;
      rows.push_back({*time, std::string(cell(PROBE)), std::string(cell(KIND)),
                      number(cell(TEMPERATURE)), number(cell(THRESHOLD)),
                      std::string(cell(DESCRIPTION))});
    }
    found.readable = true;
    found.rows = count;
    found.unreadable_rows = count - static_cast<int>(rows.size());
    if (count == max_rows) {
      while (!found.more_rows && scanner.next_row(fields)) found.more_rows = !fields.empty();
    }
    return rows;
  } catch (...) {
    found = {};
    return {};  // out of memory and the like: no rows rather than a failure
  }
}

}  // namespace kaldo
