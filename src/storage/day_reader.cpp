#include "storage/day_reader.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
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

bool is_continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

bool too_long(std::string_view field) {
  if (field.size() <= FIELD_LIMIT) return false;  // bytes bound characters
  std::size_t chars = 0;
  for (const char c : field) chars += !is_continuation(static_cast<unsigned char>(c));
  return chars > FIELD_LIMIT;
}

// Fields are views into the row in their order, so no field is longer than
// the stretch from the first one's start to the last one's end.
bool row_may_be_too_long(const std::vector<std::string_view>& fields) {
  return static_cast<std::size_t>(fields.back().data() + fields.back().size() -
                                  fields.front().data()) > FIELD_LIMIT;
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

// The time of day and date as valid fields, or nothing.
std::optional<LocalTime> make_timestamp(int y, int mo, int d, int h, int mi, int s) {
  if (y < 1 || h > 23 || mi > 59 || s > 59) return std::nullopt;
  using namespace std::chrono;
  const year_month_day date{year{y}, month{static_cast<unsigned>(mo)},
                            day{static_cast<unsigned>(d)}};
  if (!date.ok()) return std::nullopt;
  return LocalTime{local_days{date}} + hours{h} + minutes{mi} + seconds{s};
}

// Digits at `at` of `text` as a number; -1 unless they are all digits.
int digits_at(std::string_view text, std::size_t at, std::size_t count) {
  int value = 0;
  for (std::size_t i = at; i < at + count; ++i) {
    const auto digit = static_cast<unsigned>(text[i] - '0');
    if (digit > 9) return -1;
    value = value * 10 + static_cast<int>(digit);
  }
  return value;
}

// "2026-01-31" and "12:00:00", the form this program writes, read straight;
// nothing for any other text, which the general reading below takes.
std::optional<LocalTime> parse_written_timestamp(std::string_view date, std::string_view time) {
  if (date.size() != 10 || time.size() != 8 || date[4] != '-' || date[7] != '-' ||
      time[2] != ':' || time[5] != ':')
    return std::nullopt;
  const int y = digits_at(date, 0, 4), mo = digits_at(date, 5, 2), d = digits_at(date, 8, 2);
  const int h = digits_at(time, 0, 2), mi = digits_at(time, 3, 2), s = digits_at(time, 6, 2);
  if (y < 0 || mo < 0 || d < 0 || h < 0 || mi < 0 || s < 0) return std::nullopt;
  return make_timestamp(y, mo, d, h, mi, s);
}

// "%Y-%m-%d %H:%M:%S" over the date and the time joined by a space: a
// four-digit year, one or two digits for the other fields, white space after
// the date or before the time, a real calendar date and a time of day; nothing
// else. Neither part can hold white space inside, so each is read from its own
// field without joining them.
std::optional<LocalTime> parse_timestamp(std::string_view date_text, std::string_view time_text) {
  if (const auto t = parse_written_timestamp(date_text, time_text)) return t;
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
  return make_timestamp(y, mo, d, h, mi, s);
}

// Trimmed, "," read as "."; infinities and values out of range are no reading.
std::optional<double> parse_temperature(std::string_view text) {
  if (text.empty()) return std::nullopt;  // a probe without a reading
  const auto value = parse_decimal(text, {.decimal_comma = true});
  if (!value || !std::isfinite(*value)) return std::nullopt;
  return value;
}

// A day holds a few thousand different temperature texts, over and over:
// each is read once and its reading looked up after that.
class TemperatureMemo {
 public:
  // `text` lies in a file_ops::FileBytes, so that the eight bytes from its start can be read.
  std::optional<double> operator()(std::string_view text) {
    if (text.empty() || text.size() > 7) return parse_temperature(text);
    // The bytes and the length, so that no two texts share a key.
    std::uint64_t bytes;
    std::memcpy(&bytes, text.data(), 8);
    const auto unused_bits = static_cast<int>(64 - 8 * text.size());
    if constexpr (std::endian::native == std::endian::little)
      bytes = bytes << unused_bits >> unused_bits;
    else
      bytes >>= unused_bits;
    const std::uint64_t key = bytes | static_cast<std::uint64_t>(text.size()) << 56;
    // Open addressing, at most half full: the search ends at the key or at a
    // free entry.
    for (std::size_t i = (key * 0x9E3779B97F4A7C15ULL) >> (64 - BITS);; i = (i + 1) % SIZE) {
      Entry& e = entries_[i];
      if (e.key == key) return reading_of(e.reading);
      if (e.key == 0) {
        const double reading = parse_temperature(text).value_or(NO_READING);
        if (used_ < SIZE / 2) {
          e = {key, reading};
          ++used_;
        }
        return reading_of(reading);
      }
    }
  }

 private:
  static constexpr int BITS = 14;
  static constexpr std::size_t SIZE = std::size_t{1} << BITS;
  static constexpr double NO_READING = std::numeric_limits<double>::quiet_NaN();
  struct Entry {
    std::uint64_t key = 0;  // no text has key 0
    double reading = 0.0;   // NO_READING for a text that is none
  };
  static std::optional<double> reading_of(double r) {
    if (std::isnan(r)) return std::nullopt;
    return r;
  }
  std::vector<Entry> entries_ = std::vector<Entry>(SIZE);
  std::size_t used_ = 0;
};

std::size_t count_line_feeds(std::span<const char> text) {
  std::size_t n = 0;
  const char* p = text.data();
  const char* const end = p + text.size();
  while ((p = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p))))) {
    ++n;
    ++p;
  }
  return n;
}

// The beginning of one of this program's status texts, cut short: what a
// crash leaves of a row's last field when it stops between two letters.
bool cut_status_text(std::string_view text) {
  for (const ProbeStatus status : {ProbeStatus::ok, ProbeStatus::missing, ProbeStatus::read_error,
                                   ProbeStatus::alarm_high, ProbeStatus::alarm_low}) {
    const std::string_view whole = status_file_text(status);
    if (!text.empty() && text.size() < whole.size() && whole.starts_with(text)) return true;
  }
  return false;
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
  if (!file_is_utf8 && !all_valid_utf8(fields)) return {};  // no column to be found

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
  const std::size_t lines = count_line_feeds(text);
  std::vector<Sample> samples;
  samples.reserve(std::min(lines + 1, static_cast<std::size_t>(std::max(max_rows, 0))));
  std::shared_ptr<const SampleOrigin> origin;
  TemperatureMemo temperature;
  std::array<std::string_view, DATA_COLUMN_COUNT> gathered;
  int rows = 0;
  while (rows < max_rows && scanner.next_row(fields)) {
    if (fields.empty()) continue;  // an empty line is no row
    ++rows;
    if (!file_is_utf8 && !all_valid_utf8(fields)) continue;
    if (row_may_be_too_long(fields)) {
      for (const auto field : fields) {
        if (too_long(field)) return {};
      }
    }
    // The row's fields by column: as they stand under this program's header,
    // gathered by the header's positions under any other.
    const std::string_view* cells = fields.data();
    if (own_header) {
      // A row whose last status stops short of any of its texts is what a
      // crash left behind, as is a row short of our columns.
      if (fields.size() < static_cast<std::size_t>(DATA_COLUMN_COUNT) ||
          cut_status_text(fields.back()))
        continue;
    } else {
      for (std::size_t c = 0; c < gathered.size(); ++c)
        gathered[c] = position[c] < fields.size() ? fields[position[c]] : std::string_view();
      cells = gathered.data();
    }
    const auto cell = [cells](int column) { return cells[static_cast<std::size_t>(column)]; };
    const auto timestamp = parse_timestamp(cell(DATA_DATE), cell(DATA_TIME));
    if (!timestamp) continue;

    Sample& s = samples.emplace_back();
    s.timestamp = *timestamp;
    std::array<std::string_view, MAX_PROBES> foreign{};
    for (int probe = 0; probe < MAX_PROBES; ++probe) {
      const auto i = static_cast<std::size_t>(probe);
      s.readings.set(i, temperature(cell(data_probe_column(probe, PROBE_C))),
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
    auto buf = file_ops::read_whole(path);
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
