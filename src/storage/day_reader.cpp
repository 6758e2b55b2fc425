#include "storage/day_reader.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "common/decimal_text.h"
#include "common/utf8_text.h"
#include "storage/csv_scanner.h"
#include "storage/day_columns.h"
#include "storage/file_ops.h"

namespace kaldo {

namespace {

constexpr std::size_t FIELD_LIMIT = 131072;  // characters (code points)

struct FileCloser {
  void operator()(std::FILE* fp) const { std::fclose(fp); }
};

struct Buffer {
  std::unique_ptr<char[]> data;  // not zero-filled: it is read over at once
  std::size_t size = 0;
};

// The whole file in one buffer; nothing on any read error.
std::optional<Buffer> read_whole(const std::filesystem::path& path) {
  const std::unique_ptr<std::FILE, FileCloser> fp(file_ops::open(path, "rb"));
  if (!fp) return std::nullopt;
  const std::int64_t length = file_ops::length(fp.get());
  if (length < 0) return std::nullopt;
  // One byte more than the length tells whether the file grew meanwhile.
  std::size_t capacity = static_cast<std::size_t>(length) + 1;
  Buffer buf{std::unique_ptr<char[]>(new char[capacity]), 0};
  for (;;) {
    buf.size += std::fread(buf.data.get() + buf.size, 1, capacity - buf.size, fp.get());
    if (buf.size < capacity) break;
    std::unique_ptr<char[]> bigger(new char[capacity * 2]);
    std::memcpy(bigger.get(), buf.data.get(), buf.size);
    buf.data = std::move(bigger);
    capacity *= 2;
  }
  if (std::ferror(fp.get())) return std::nullopt;
  return buf;
}

bool is_continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

bool too_long(std::string_view field) {
  if (field.size() <= FIELD_LIMIT) return false;  // bytes bound characters
  std::size_t chars = 0;
  for (const char c : field) chars += !is_continuation(static_cast<unsigned char>(c));
  return chars > FIELD_LIMIT;
}

bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool take_number(const char*& p, const char* end, int min_digits, int max_digits, int& value) {
  int digits = 0;
  value = 0;
  while (digits < max_digits && p != end && *p >= '0' && *p <= '9') {
    value = value * 10 + (*p++ - '0');
    ++digits;
  }
  return digits >= min_digits;
}

bool take(const char*& p, const char* end, char c) {
  if (p == end || *p != c) return false;
  ++p;
  return true;
}

// "%Y-%m-%d %H:%M:%S" over the whole text: four-digit year, one or two digits
// for the other fields, white space between date and time, a real calendar
// date and a time of day; nothing before or after.
std::optional<LocalTime> parse_timestamp(std::string_view text) {
  const char* p = text.data();
  const char* const end = p + text.size();
  int y, mo, d, h, mi, s;
  if (!take_number(p, end, 4, 4, y) || !take(p, end, '-') || !take_number(p, end, 1, 2, mo) ||
      !take(p, end, '-') || !take_number(p, end, 1, 2, d))
    return std::nullopt;
  const char* const gap = p;
  while (p != end && is_space(*p)) ++p;
  if (p == gap) return std::nullopt;
  if (!take_number(p, end, 1, 2, h) || !take(p, end, ':') || !take_number(p, end, 1, 2, mi) ||
      !take(p, end, ':') || !take_number(p, end, 1, 2, s) || p != end)
    return std::nullopt;
  if (y < 1 || h > 23 || mi > 59 || s > 59) return std::nullopt;
  using namespace std::chrono;
  const year_month_day date{year{y}, month{static_cast<unsigned>(mo)},
                            day{static_cast<unsigned>(d)}};
  if (!date.ok()) return std::nullopt;
  return LocalTime{local_days{date}} + hours{h} + minutes{mi} + seconds{s};
}

// Trimmed, "," read as "."; infinities and values out of range are no reading.
std::optional<double> parse_temperature(std::string_view text) {
  const auto value = parse_decimal(text, {.decimal_comma = true});
  if (!value || !std::isfinite(*value)) return std::nullopt;
  return value;
}

// A power cut can tear a row; the next write then starts a new line after the
// fragment. Lines that are not UTF-8 (a tear inside a letter) become rows of
// empty fields, so that they are skipped like any unreadable row and the rest
// of the day still reads.
void blank_lines_that_are_not_utf8(std::span<char> text) {
  char* p = text.data();
  char* const end = p + text.size();
  while (p != end) {
    char* line_end = static_cast<char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
    if (line_end == nullptr) line_end = end;
    if (!is_valid_utf8(std::string_view(p, static_cast<std::size_t>(line_end - p))))
      std::fill(p, line_end, ';');
    p = line_end == end ? end : line_end + 1;
  }
}

std::vector<Sample> parse_day(std::span<char> text, int max_rows) {
  CsvScanner scanner(text);
  std::vector<std::string_view> fields;
  fields.reserve(64);
  if (!scanner.next_row(fields)) return {};

  // Position of each named column; of two columns with one name the later wins.
  std::array<int, DATA_COLUMN_COUNT> position;
  position.fill(-1);
  const auto& names = data_file_columns();
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (too_long(fields[i])) return {};
    for (int c = 0; c < DATA_COLUMN_COUNT; ++c) {
      if (fields[i] == names[c]) position[c] = static_cast<int>(i);
    }
  }
  // This program writes every column of every row, so under its own header a
  // shorter row is what a crash left of one. Other headers keep short rows.
  const bool own_header = std::equal(fields.begin(), fields.end(), names.begin(), names.end());

  // Room for every line up front: a full day is read in one go, without
  // moving 50,000 samples around as the list grows.
  const auto lines = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
  std::vector<Sample> samples;
  samples.reserve(std::min(lines + 1, static_cast<std::size_t>(std::max(max_rows, 0))));
  std::shared_ptr<const SampleOrigin> origin;
  std::string date_time;
  int rows = 0;
  while (rows < max_rows && scanner.next_row(fields)) {
    if (fields.empty()) continue;  // an empty line is no row
    ++rows;
    for (const auto field : fields) {
      if (too_long(field)) return {};
    }
    if (own_header && fields.size() < static_cast<std::size_t>(DATA_COLUMN_COUNT)) continue;
    const auto value = [&](int column) -> std::optional<std::string_view> {
      const int at = position[column];
      if (at < 0 || static_cast<std::size_t>(at) >= fields.size()) return std::nullopt;
      return fields[static_cast<std::size_t>(at)];
    };
    const auto date = value(DATA_DATE);
    const auto time = value(DATA_TIME);
    if (!date || !time) continue;
    date_time.assign(*date);
    date_time += ' ';
    date_time += *time;
    const auto timestamp = parse_timestamp(date_time);
    if (!timestamp) continue;

    Sample& s = samples.emplace_back();
    s.timestamp = *timestamp;
    std::array<std::string_view, MAX_PROBES> foreign{};
    for (int probe = 0; probe < MAX_PROBES; ++probe) {
      const auto i = static_cast<std::size_t>(probe);
      s.readings.set(i, parse_temperature(value(data_probe_column(probe, PROBE_C)).value_or("")),
                     value(data_probe_column(probe, PROBE_PRESENT)) == "1",
                     value(data_probe_column(probe, PROBE_VALID)) == "1");
      const std::string_view status = value(data_probe_column(probe, PROBE_STATUS)).value_or("");
      s.status[i] = status_from_file_text(status);
      if (s.status[i] == ProbeStatus::other) foreign[i] = status;
    }
    // Model, port and foreign status texts are kept once per run of rows
    // that share them.
    const std::string_view model = value(DATA_MODEL).value_or("");
    const std::string_view port = value(DATA_PORT).value_or("");
    if (!origin || origin->model != model || origin->port != port ||
        !std::equal(foreign.begin(), foreign.end(), origin->other_status.begin())) {
      auto next = std::make_shared<SampleOrigin>();
      next->model = model;
      next->port = port;
      std::copy(foreign.begin(), foreign.end(), next->other_status.begin());
      origin = std::move(next);
    }
    s.origin = origin;
  }
  return samples;
}

}  // namespace

std::vector<Sample> load_day_samples(const std::filesystem::path& path, int max_rows) {
  try {
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) return {};
    auto buf = read_whole(path);
    if (!buf) return {};
    std::span<char> text(buf->data.get(), buf->size);
    if (std::string_view(text.data(), text.size()).starts_with(UTF8_BOM))
      text = text.subspan(UTF8_BOM.size());
    if (!is_valid_utf8(std::string_view(text.data(), text.size())))
      blank_lines_that_are_not_utf8(text);
    return parse_day(text, max_rows);
  } catch (...) {
    return {};  // out of memory and the like: no history rather than a failure
  }
}

}  // namespace kaldo
