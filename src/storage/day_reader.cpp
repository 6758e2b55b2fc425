#include "storage/day_reader.h"

#include <algorithm>
#include <array>
#include <bit>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#endif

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

// "12:00:00", the form this program writes, as the time of day; nothing for
// any other text or a time no day has.
std::optional<std::chrono::seconds> parse_written_time(std::string_view time) {
  if (time.size() != 8 || time[2] != ':' || time[5] != ':') return std::nullopt;
  const int h = digits_at(time, 0, 2), mi = digits_at(time, 3, 2), s = digits_at(time, 6, 2);
  if (h < 0 || mi < 0 || s < 0 || h > 23 || mi > 59 || s > 59) return std::nullopt;
  return std::chrono::seconds{h * 3600 + mi * 60 + s};
}

// "2026-01-31" and "12:00:00", the form this program writes, read straight;
// nothing for any other text, which the general reading below takes.
std::optional<LocalTime> parse_written_timestamp(std::string_view date, std::string_view time) {
  if (date.size() != 10 || date[4] != '-' || date[7] != '-') return std::nullopt;
  const int y = digits_at(date, 0, 4), mo = digits_at(date, 5, 2), d = digits_at(date, 8, 2);
  const auto time_of_day = parse_written_time(time);
  if (y < 0 || mo < 0 || d < 0 || !time_of_day) return std::nullopt;
  const auto midnight = make_timestamp(y, mo, d, 0, 0, 0);
  if (!midnight) return std::nullopt;
  return *midnight + *time_of_day;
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

// Whether two texts of the file's bytes are the same, eight bytes at a time:
// the bytes are followed by at least eight more (file_ops::FileBytes), so a
// word may be read past a text's end. These texts are short and compared
// for every field of a row, where a library call costs more than the
// comparison.
bool same_text(std::string_view a, std::string_view b) {
  const std::size_t n = a.size();
  if (n != b.size()) return false;
  if constexpr (std::endian::native != std::endian::little) return a == b;
  std::size_t i = 0;
  std::uint64_t x, y;
  for (; i + 8 <= n; i += 8) {
    std::memcpy(&x, a.data() + i, 8);
    std::memcpy(&y, b.data() + i, 8);
    if (x != y) return false;
  }
  if (i == n) return true;
  std::memcpy(&x, a.data() + i, 8);
  std::memcpy(&y, b.data() + i, 8);
  return ((x ^ y) << (64 - 8 * (n - i))) == 0;
}

// Rows of one day share their date: its text is read once, and after that
// only a time in the written form is read for a row whose date text is the
// same. Anything else takes the whole reading above.
class RowTimes {
 public:
  std::optional<LocalTime> operator()(std::string_view date, std::string_view time) {
    if (!day_text_.empty() && same_text(date, day_text_)) {
      if (const auto time_of_day = parse_written_time(time)) return LocalTime{day_} + *time_of_day;
    }
    const auto t = parse_timestamp(date, time);
    if (t) {
      day_text_ = date;  // a view into the file's bytes, which stay put while they are read
      day_ = std::chrono::floor<std::chrono::days>(*t);
    }
    return t;
  }

 private:
  std::string_view day_text_;
  std::chrono::local_days day_{};
};

// Trimmed, "," read as "."; infinities and values out of range are no reading.
std::optional<double> parse_temperature(std::string_view text) {
  if (text.empty()) return std::nullopt;                           // a probe without a reading
  if (const auto plain = plain_decimal(text, true)) return plain;  // most rows
  const auto value = parse_decimal(text, {.decimal_comma = true});
  if (!value || !std::isfinite(*value)) return std::nullopt;
  return value;
}

std::size_t count_line_feeds(std::span<const char> text) {
  std::size_t n = 0;
  const char* p = text.data();
  const char* const end = p + text.size();
#if defined(__SSE2__) || defined(_M_X64)
  // Sixteen counters of one byte each, added up before any can overflow.
  const __m128i line_feed = _mm_set1_epi8('\n');
  while (end - p >= 16) {
    __m128i counts = _mm_setzero_si128();
    for (int k = 0; k < 255 && end - p >= 16; ++k, p += 16) {
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
      counts = _mm_sub_epi8(counts, _mm_cmpeq_epi8(bytes, line_feed));
    }
    const __m128i sums = _mm_sad_epu8(counts, _mm_setzero_si128());
    n += static_cast<std::size_t>(_mm_cvtsi128_si32(sums) + _mm_extract_epi16(sums, 4));
  }
#endif
  for (; p != end; ++p) n += *p == '\n';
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
  bool origin_has_foreign = false;
  RowTimes row_time;
  // Each probe's status text of the row before, with what it read as: rows
  // mostly repeat them.
  std::array<std::string_view, MAX_PROBES> last_status_text{};
  std::array<ProbeStatus, MAX_PROBES> last_status{};
  std::string_view last_whole_status;  // the last field of a row that was no cut text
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
      if (fields.size() < static_cast<std::size_t>(DATA_COLUMN_COUNT)) continue;
      if (!same_text(fields.back(), last_whole_status)) {
        if (cut_status_text(fields.back())) continue;
        last_whole_status = fields.back();
      }
    } else {
      for (std::size_t c = 0; c < gathered.size(); ++c)
        gathered[c] = position[c] < fields.size() ? fields[position[c]] : std::string_view();
      cells = gathered.data();
    }
    const auto cell = [cells](int column) { return cells[static_cast<std::size_t>(column)]; };
    const auto timestamp = row_time(cell(DATA_DATE), cell(DATA_TIME));
    if (!timestamp) continue;

    Sample& s = samples.emplace_back();
    s.timestamp = *timestamp;
    std::array<std::string_view, MAX_PROBES> foreign{};
    bool has_foreign = false;
    for (int probe = 0; probe < MAX_PROBES; ++probe) {
      const auto i = static_cast<std::size_t>(probe);
      s.readings.set(i, parse_temperature(cell(data_probe_column(probe, PROBE_C))),
                     cell(data_probe_column(probe, PROBE_PRESENT)) == "1",
                     cell(data_probe_column(probe, PROBE_VALID)) == "1");
      const std::string_view status = cell(data_probe_column(probe, PROBE_STATUS));
      if (!same_text(status, last_status_text[i])) {
        last_status_text[i] = status;
        last_status[i] = status_from_file_text(status);
      }
      s.status[i] = last_status[i];
      if (s.status[i] == ProbeStatus::other) {
        foreign[i] = status;
        has_foreign = true;
      }
    }
    // Model, port and foreign status texts are kept once per run of rows
    // that share them.
    const std::string_view model = cell(DATA_MODEL);
    const std::string_view port = cell(DATA_PORT);
    if (!origin || origin->model != model || origin->port != port ||
        ((has_foreign || origin_has_foreign) &&
         !std::equal(foreign.begin(), foreign.end(), origin->other_status.begin()))) {
      auto next = std::make_shared<SampleOrigin>();
      next->model = model;
      next->port = port;
      std::copy(foreign.begin(), foreign.end(), next->other_status.begin());
      origin = std::move(next);
      origin_has_foreign = has_foreign;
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
    return parse_day_bytes({buf->data.get(), buf->size}, max_rows, &found);
  } catch (...) {
    found = {};
    return {};  // out of memory and the like: no history rather than a failure
  }
}

std::vector<Sample> parse_day_bytes(std::span<char> text, int max_rows, DayFileReport* report) {
  DayFileReport ignored;
  DayFileReport& found = report ? *report : ignored;
  found = {};
  try {
    if (std::string_view(text.data(), text.size()).starts_with(UTF8_BOM))
      text = text.subspan(UTF8_BOM.size());
    return parse_day(text, max_rows, found);
  } catch (...) {
    found = {};
    return {};
  }
}

std::optional<LocalTime> last_row_time(const std::filesystem::path& path) {
  constexpr std::size_t TAIL = 64 * 1024;
  const auto from_whole_file = [&]() -> std::optional<LocalTime> {
    const std::vector<Sample> samples = load_day_samples(path);
    if (samples.empty()) return std::nullopt;
    return samples.back().timestamp;
  };
  struct Closer {
    void operator()(std::FILE* fp) const { std::fclose(fp); }
  };
  try {
    const std::unique_ptr<std::FILE, Closer> fp(file_ops::open(path, "rb"));
    if (!fp) return std::nullopt;
    const std::int64_t size = file_ops::length(fp.get());
    if (size < 0) return std::nullopt;
    if (static_cast<std::uint64_t>(size) <= 2 * TAIL) return from_whole_file();

    // The header row, then the rows after the first row end of the tail: the
    // text before that end may be the rest of a row.
    std::vector<char> head(TAIL);
    head.resize(std::fread(head.data(), 1, head.size(), fp.get()));
    std::string_view header(head.data(), head.size());
    if (header.starts_with(UTF8_BOM)) header.remove_prefix(UTF8_BOM.size());
    const std::size_t header_end = header.find('\n');
    std::vector<char> tail(TAIL);
    const std::int64_t tail_at = size - static_cast<std::int64_t>(TAIL);
    if (tail_at > LONG_MAX) return std::nullopt;  // no day file of ours is that long
    if (header_end == std::string_view::npos ||
        std::fseek(fp.get(), static_cast<long>(tail_at), SEEK_SET) != 0)
      return from_whole_file();
    tail.resize(std::fread(tail.data(), 1, tail.size(), fp.get()));
    const auto row_start = std::find(tail.begin(), tail.end(), '\n');
    if (row_start == tail.end()) return from_whole_file();

    std::vector<char> text(header.begin(), header.begin() + header_end + 1);
    text.insert(text.end(), row_start + 1, tail.end());
    const std::size_t length = text.size();
    text.resize(length + file_ops::FileBytes::PADDING, '\0');  // parse_day reads words past the end
    DayFileReport report;
    const std::vector<Sample> samples =
        parse_day(std::span<char>(text.data(), length), INT_MAX, report);
    if (samples.empty()) return from_whole_file();
    return samples.back().timestamp;
  } catch (...) {
    return std::nullopt;
  }
}

std::optional<LocalTime> parse_row_timestamp(std::string_view date_text,
                                             std::string_view time_text) {
  return parse_timestamp(date_text, time_text);
}

}  // namespace kaldo
