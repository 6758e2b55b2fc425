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

// "%Y-%m-%d %H:%M:%S" over the date and the time joined by a space: a
// four-digit year, one or two digits for the other fields, white space after
// the date or before the time, a real calendar date and a time of day; nothing
// else. Neither part can hold white space inside, so each is read from its own
// field without joining them.
std::optional<LocalTime> parse_timestamp(std::string_view date_text, std::string_view time_text) {
  const char* p = date_text.data();
  const char* end = p + date_text.size();
  int y, mo, d, h, mi, s;
  if (!take_number(p, end, 4, 4, y) || !take(p, end, '-') || !take_number(p, end, 1, 2, mo) ||
      !take(p, end, '-') || !take_number(p, end, 1, 2, d))
    return std::nullopt;
  while (p != end && is_space(*p)) ++p;
  if (p != end) return std::nullopt;
  p = time_text.data();
  end = p + time_text.size();
  while (p != end && is_space(*p)) ++p;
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
  if (text.empty()) return std::nullopt;  // a probe without a reading
  const auto value = parse_decimal(text, {.decimal_comma = true});
  if (!value || !std::isfinite(*value)) return std::nullopt;
  return value;
}

bool all_utf8(const std::vector<std::string_view>& fields) {
  return std::all_of(fields.begin(), fields.end(), is_valid_utf8);
}

std::vector<Sample> parse_day(std::span<char> text, int max_rows, DayFileReport& report) {
  // A power cut can tear a row inside a letter; the next write then starts a
  // new line after the fragment. Such a row is skipped like any unreadable
  // one, so the rest of the day still reads. Rows are looked at only when the
  // file as a whole is not UTF-8.
  const bool file_is_utf8 = is_valid_utf8(std::string_view(text.data(), text.size()));
  CsvScanner scanner(text);
  std::vector<std::string_view> fields;
  fields.reserve(64);
  if (!scanner.next_row(fields)) return {};
  if (!file_is_utf8 && !all_utf8(fields)) return {};  // no column to be found

  // Position of each named column; of two columns with one name the later
  // wins. A column the header lacks stays past the end of every row and
  // reads as an empty field.
  std::array<std::size_t, DATA_COLUMN_COUNT> position;
  position.fill(SIZE_MAX);
  const auto& names = data_file_columns();
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (too_long(fields[i])) return {};
    for (int c = 0; c < DATA_COLUMN_COUNT; ++c) {
      if (fields[i] == names[c]) position[c] = i;
    }
  }
  // This program writes every column of every row, so under its own header a
  // shorter row is what a crash left of one. Other headers keep short rows.
  const bool own_header = std::equal(fields.begin(), fields.end(), names.begin(), names.end());
  report.own_header = own_header;

  // Room for every line up front: a full day is read in one go, without
  // moving 50,000 samples around as the list grows.
  const auto lines = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
  std::vector<Sample> samples;
  samples.reserve(std::min(lines + 1, static_cast<std::size_t>(std::max(max_rows, 0))));
  std::shared_ptr<const SampleOrigin> origin;
  int rows = 0;
  while (rows < max_rows && scanner.next_row(fields)) {
    if (fields.empty()) continue;  // an empty line is no row
    ++rows;
    if (!file_is_utf8 && !all_utf8(fields)) continue;
    for (const auto field : fields) {
      if (too_long(field)) return {};
    }
    if (own_header && fields.size() < static_cast<std::size_t>(DATA_COLUMN_COUNT)) continue;
    const auto cell = [&](int column) -> std::string_view {
      const std::size_t at = position[static_cast<std::size_t>(column)];
      return at < fields.size() ? fields[at] : std::string_view();
    };
    const auto timestamp = parse_timestamp(cell(DATA_DATE), cell(DATA_TIME));
    if (!timestamp) continue;

    Sample& s = samples.emplace_back();
    s.timestamp = *timestamp;
    std::array<std::string_view, MAX_PROBES> foreign{};
    for (int probe = 0; probe < MAX_PROBES; ++probe) {
      const auto i = static_cast<std::size_t>(probe);
      s.readings.set(i, parse_temperature(cell(data_probe_column(probe, PROBE_C))),
                     cell(data_probe_column(probe, PROBE_PRESENT)) == "1",
                     cell(data_probe_column(probe, PROBE_VALID)) == "1");
      const std::string_view status = cell(data_probe_column(probe, PROBE_STATUS));
      s.status[i] = status_from_file_text(status);
      if (s.status[i] == ProbeStatus::other) foreign[i] = status;
    }
    // Model, port and foreign status texts are kept once per run of rows
    // that share them.
    const std::string_view model = cell(DATA_MODEL);
    const std::string_view port = cell(DATA_PORT);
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
  report.readable = true;
  report.rows = rows;
  report.unreadable_rows = rows - static_cast<int>(samples.size());
  if (rows == max_rows) {
    while (!report.more_rows && scanner.next_row(fields)) report.more_rows = !fields.empty();
  }
  return samples;
}

}  // namespace

std::vector<Sample> load_day_samples(const std::filesystem::path& path, int max_rows,
                                     DayFileReport* report) {
  DayFileReport ignored;
  DayFileReport& found = report ? *report : ignored;
  found = {};
  try {
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) return {};
    auto buf = read_whole(path);
    if (!buf) return {};
    std::span<char> text(buf->data.get(), buf->size);
    if (std::string_view(text.data(), text.size()).starts_with(UTF8_BOM))
      text = text.subspan(UTF8_BOM.size());
    return parse_day(text, max_rows, found);
  } catch (...) {
    found = {};
    return {};  // out of memory and the like: no history rather than a failure
  }
}

std::optional<LocalTime> parse_row_timestamp(std::string_view date_text,
                                             std::string_view time_text) {
  return parse_timestamp(date_text, time_text);
}

}  // namespace kaldo
