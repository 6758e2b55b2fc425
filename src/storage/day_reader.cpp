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

#include "storage/csv_scanner.h"
#include "storage/file_ops.h"

namespace kaldo {

namespace {

constexpr std::size_t FIELD_LIMIT = 131072;  // characters (code points)
constexpr int COLUMN_COUNT = 4 + 4 * MAX_PROBES;
enum Column { DATE = 0, TIME = 1, MODEL = 2, PORT = 3 };
constexpr int probe_column(int probe, int k) {
  return 4 + 4 * probe + k;
}  // k: C, Present, Valid, Status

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

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool valid_utf8(const unsigned char* s, std::size_t n) {
  std::size_t i = 0;
  while (i < n) {
    while (i + 8 <= n) {  // runs of ASCII, eight bytes at a time
      std::uint64_t word;
      std::memcpy(&word, s + i, 8);
      if ((word & 0x8080808080808080ULL) != 0) break;
      i += 8;
    }
    if (i == n) break;
    const unsigned c = s[i];
    if (c < 0x80) {
      ++i;
    } else if (c < 0xC2) {
      return false;
    } else if (c < 0xE0) {
      if (n - i < 2 || !is_continuation(s[i + 1])) return false;
      i += 2;
    } else if (c < 0xF0) {
      if (n - i < 3 || !is_continuation(s[i + 1]) || !is_continuation(s[i + 2])) return false;
      if ((c == 0xE0 && s[i + 1] < 0xA0) || (c == 0xED && s[i + 1] >= 0xA0)) return false;
      i += 3;
    } else if (c < 0xF5) {
      if (n - i < 4 || !is_continuation(s[i + 1]) || !is_continuation(s[i + 2]) ||
          !is_continuation(s[i + 3]))
        return false;
      if ((c == 0xF0 && s[i + 1] < 0x90) || (c == 0xF4 && s[i + 1] >= 0x90)) return false;
      i += 4;
    } else {
      return false;
    }
  }
  return true;
}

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

// Trimmed, "," read as ".", then a plain decimal number with an optional
// exponent. Infinities, not-a-number and out-of-range values are no reading.
std::optional<double> parse_temperature(std::string_view text) {
  while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_space(text.back())) text.remove_suffix(1);
  if (text.empty()) return std::nullopt;

  std::array<char, 64> small;
  std::string large;
  char* buf = small.data();
  if (text.size() > small.size()) {
    large.resize(text.size());
    buf = large.data();
  }
  std::size_t n = 0;
  std::size_t i = 0;
  if (text[0] == '-') buf[n++] = '-';
  if (text[0] == '-' || text[0] == '+') ++i;
  int mantissa_digits = 0;
  bool point = false;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c >= '0' && c <= '9') {
      ++mantissa_digits;
    } else if ((c == '.' || c == ',') && !point) {
      point = true;
    } else {
      break;
    }
    buf[n++] = c == ',' ? '.' : c;
  }
  if (mantissa_digits == 0) return std::nullopt;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    buf[n++] = text[i++];
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) buf[n++] = text[i++];
    int exponent_digits = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, ++exponent_digits)
      buf[n++] = text[i];
    if (exponent_digits == 0) return std::nullopt;
  }
  if (i != text.size()) return std::nullopt;

  double value = 0;
  const auto result = std::from_chars(buf, buf + n, value, std::chars_format::general);
  if (result.ec != std::errc{} || result.ptr != buf + n || !std::isfinite(value))
    return std::nullopt;
  return value;
}

const std::array<std::string, COLUMN_COUNT>& column_names() {
  static const std::array<std::string, COLUMN_COUNT> names = [] {
    std::array<std::string, COLUMN_COUNT> out;
    out[DATE] = "Data";
    out[TIME] = "Czas";
    out[MODEL] = "Model";
    out[PORT] = "Port";
    for (int probe = 0; probe < MAX_PROBES; ++probe) {
      std::string s(1, 'S');
      s += std::to_string(probe + 1);
      out[probe_column(probe, 0)] = s + "_C";
      out[probe_column(probe, 1)] = s + "_Present";
      out[probe_column(probe, 2)] = s + "_Valid";
      out[probe_column(probe, 3)] = s + "_Status";
    }
    return out;
  }();
  return names;
}

std::vector<Sample> parse_day(std::span<char> text, int max_rows) {
  CsvScanner scanner(text);
  std::vector<std::string_view> fields;
  fields.reserve(64);
  if (!scanner.next_row(fields)) return {};

  // Position of each named column; of two columns with one name the later wins.
  std::array<int, COLUMN_COUNT> position;
  position.fill(-1);
  const auto& names = column_names();
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (too_long(fields[i])) return {};
    for (int c = 0; c < COLUMN_COUNT; ++c) {
      if (fields[i] == names[c]) position[c] = static_cast<int>(i);
    }
  }

  // Room for every line up front: a full day is read in one go, without
  // moving 50,000 samples around as the list grows.
  const auto lines = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
  std::vector<Sample> samples;
  samples.reserve(std::min(lines + 1, static_cast<std::size_t>(std::max(max_rows, 0))));
  std::string date_time;
  int rows = 0;
  while (rows < max_rows && scanner.next_row(fields)) {
    if (fields.empty()) continue;  // an empty line is no row
    ++rows;
    for (const auto field : fields) {
      if (too_long(field)) return {};
    }
    const auto value = [&](int column) -> std::optional<std::string_view> {
      const int at = position[column];
      if (at < 0 || static_cast<std::size_t>(at) >= fields.size()) return std::nullopt;
      return fields[static_cast<std::size_t>(at)];
    };
    const auto date = value(DATE);
    const auto time = value(TIME);
    if (!date || !time) continue;
    date_time.assign(*date);
    date_time += ' ';
    date_time += *time;
    const auto timestamp = parse_timestamp(date_time);
    if (!timestamp) continue;

    Sample& s = samples.emplace_back();
    s.timestamp = *timestamp;
    s.model = value(MODEL).value_or("");
    s.port = value(PORT).value_or("");
    s.temperatures.resize(MAX_PROBES);
    s.present.resize(MAX_PROBES);
    s.valid.resize(MAX_PROBES);
    s.alarm_status.resize(MAX_PROBES);
    for (int probe = 0; probe < MAX_PROBES; ++probe) {
      const auto i = static_cast<std::size_t>(probe);
      s.temperatures[i] = parse_temperature(value(probe_column(probe, 0)).value_or(""));
      s.present[i] = value(probe_column(probe, 1)) == "1";
      s.valid[i] = value(probe_column(probe, 2)) == "1";
      s.alarm_status[i] = value(probe_column(probe, 3)).value_or("");
    }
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
    const auto* bytes = reinterpret_cast<const unsigned char*>(buf->data.get());
    if (!valid_utf8(bytes, buf->size)) return {};
    std::span<char> text(buf->data.get(), buf->size);
    if (text.size() >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF)
      text = text.subspan(3);
    return parse_day(text, max_rows);
  } catch (...) {
    return {};  // out of memory and the like: no history rather than a failure
  }
}

}  // namespace kaldo
