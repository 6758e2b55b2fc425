#include "history/summary_cache.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <system_error>
#include <vector>

#include "storage/day_reader.h"
#include "storage/file_ops.h"

namespace kaldo {

namespace {

constexpr std::string_view MAGIC = "KALDO8 day summary\n";
constexpr std::uint32_t VERSION = 1;
// More buckets than any day (25 h) has, more bytes than any path has: past
// these a count is damage, not a day.
constexpr std::uint32_t MAX_BUCKETS = 25 * 3600 / BUCKET_SECONDS + 1;
constexpr std::uint32_t MAX_PATH_BYTES = 1 << 16;

class Writer {
 public:
  explicit Writer(std::size_t reserve) { out_.reserve(reserve); }
  void bytes(std::string_view b) { out_ += b; }
  template <class T>
  void le(T value) {
    using U = std::make_unsigned_t<T>;
    const U u = static_cast<U>(value);
    for (std::size_t i = 0; i < sizeof(T); ++i) out_ += static_cast<char>((u >> (8 * i)) & 0xFF);
  }
  void f64(double v) { le(std::bit_cast<std::uint64_t>(v)); }
  void f32(float v) { le(std::bit_cast<std::uint32_t>(v)); }
  void text(std::string_view t) {
    le(static_cast<std::uint32_t>(t.size()));
    out_ += t;
  }
  // The 64-bit hash of everything since `from`, appended.
  void seal(std::size_t from) {
    le(fnv1a(std::span<const char>(out_.data() + from, out_.size() - from)));
  }
  std::size_t size() const { return out_.size(); }
  std::string take() { return std::move(out_); }

 private:
  std::string out_;
};

class Reader {
 public:
  explicit Reader(std::string_view in) : in_(in) {}
  bool ok() const { return ok_; }
  std::size_t at() const { return at_; }
  std::string_view bytes(std::size_t n) {
    if (!ok_ || in_.size() - at_ < n) {
      ok_ = false;
      return {};
    }
    const auto b = in_.substr(at_, n);
    at_ += n;
    return b;
  }
  template <class T>
  T le() {
    using U = std::make_unsigned_t<T>;
    const auto b = bytes(sizeof(T));
    if (!ok_) return T{};
    U u = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i)
      u |= static_cast<U>(static_cast<U>(static_cast<unsigned char>(b[i])) << (8 * i));
    return static_cast<T>(u);
  }
  double f64() {
    const double v = std::bit_cast<double>(le<std::uint64_t>());
    if (!std::isfinite(v)) ok_ = false;
    return v;
  }
  float f32() {
    const float v = std::bit_cast<float>(le<std::uint32_t>());
    if (!std::isfinite(v)) ok_ = false;
    return v;
  }
  std::string text() {
    const auto n = le<std::uint32_t>();
    if (n > MAX_PATH_BYTES) ok_ = false;
    return std::string(bytes(n));
  }
  ProbeStatus status() {
    const auto s = le<std::uint8_t>();
    if (s > static_cast<std::uint8_t>(ProbeStatus::other)) ok_ = false;
    return static_cast<ProbeStatus>(s);
  }
  // Whether the hash after the bytes since `from` is theirs.
  bool sealed(std::size_t from) {
    const std::size_t end = at_;
    const auto hash = le<std::uint64_t>();
    if (ok_ && hash != fnv1a(std::span<const char>(in_.data() + from, end - from))) ok_ = false;
    return ok_;
  }
  void fail() { ok_ = false; }

 private:
  std::string_view in_;
  std::size_t at_ = 0;
  bool ok_ = true;
};

void put_time(Writer& w, LocalTime t) { w.le<std::int64_t>(t.time_since_epoch().count()); }

LocalTime get_time(Reader& r) { return LocalTime{std::chrono::microseconds{r.le<std::int64_t>()}}; }

void put_aggregates(Writer& w, const DaySummary& s) {
  w.le<std::int32_t>(static_cast<int>(s.day.year()));
  w.le<std::uint8_t>(static_cast<std::uint8_t>(static_cast<unsigned>(s.day.month())));
  w.le<std::uint8_t>(static_cast<std::uint8_t>(static_cast<unsigned>(s.day.day())));
  w.f64(s.period_start);
  w.f64(s.period_end);
  w.f64(s.covered_seconds);
  w.le<std::int64_t>(s.rows);
  w.le<std::int32_t>(s.rows_back);
  w.f64(s.longest_usual_step);
  w.le<std::uint8_t>(s.findings.readable);
  w.le<std::uint8_t>(s.findings.own_header);
  w.le<std::int32_t>(s.findings.unreadable_rows);
  w.le<std::int32_t>(s.findings.other_dates);
  w.le<std::uint8_t>(s.findings.more_rows);
  for (const ProbeDayAggregate& a : s.probes) {
    w.le<std::int64_t>(a.readings);
    w.f64(a.sum);
    w.le<std::uint8_t>(a.min.has_value());
    w.f64(a.min.value_or(0));
    put_time(w, a.min_time);
    w.le<std::uint8_t>(a.max.has_value());
    w.f64(a.max.value_or(0));
    put_time(w, a.max_time);
    for (const double sec : a.seconds) w.f64(sec);
    w.f64(a.mkt_sum);
    w.f64(a.mkt_seconds);
    w.le<std::int32_t>(a.excursions);
    w.le<std::uint8_t>(static_cast<std::uint8_t>(a.first_status));
    w.le<std::uint8_t>(static_cast<std::uint8_t>(a.last_status));
  }
}

void get_aggregates(Reader& r, DaySummary& s) {
  const auto y = r.le<std::int32_t>();
  const auto m = r.le<std::uint8_t>();
  const auto d = r.le<std::uint8_t>();
  s.day = LocalDate{std::chrono::year{y}, std::chrono::month{m}, std::chrono::day{d}};
  if (!s.day.ok()) r.fail();
  s.period_start = r.f64();
  s.period_end = r.f64();
  s.covered_seconds = r.f64();
  s.rows = r.le<std::int64_t>();
  s.rows_back = r.le<std::int32_t>();
  s.longest_usual_step = r.f64();
  s.findings.readable = r.le<std::uint8_t>() != 0;
  s.findings.own_header = r.le<std::uint8_t>() != 0;
  s.findings.unreadable_rows = r.le<std::int32_t>();
  s.findings.other_dates = r.le<std::int32_t>();
  s.findings.more_rows = r.le<std::uint8_t>() != 0;
  if (s.period_end < s.period_start || s.rows < 0 || s.covered_seconds < 0 ||
      s.covered_seconds > s.period_seconds() + 1e-3)  // sums of many stretches round
    r.fail();
  for (ProbeDayAggregate& a : s.probes) {
    a.readings = r.le<std::int64_t>();
    a.sum = r.f64();
    const bool has_min = r.le<std::uint8_t>() != 0;
    const double min = r.f64();
    a.min_time = get_time(r);
    const bool has_max = r.le<std::uint8_t>() != 0;
    const double max = r.f64();
    a.max_time = get_time(r);
    if (has_min) a.min = min;
    if (has_max) a.max = max;
    for (double& sec : a.seconds) sec = r.f64();
    a.mkt_sum = r.f64();
    a.mkt_seconds = r.f64();
    a.excursions = r.le<std::int32_t>();
    a.first_status = r.status();
    a.last_status = r.status();
    if (a.readings < 0 || a.readings > s.rows || has_min != (a.readings > 0) ||
        has_max != (a.readings > 0))
      r.fail();
  }
}

// The cache file replaced in one step, but not synced to the disk: it is no
// record, and one cut short by a power cut fails its hash and is made again.
bool write_cache_file(const std::filesystem::path& target, const std::string& bytes) {
  auto temp = target;
  temp += ".part";
  std::FILE* fp = file_ops::open(temp, "wb");
  if (!fp) return false;
  const bool written = file_ops::write(fp, bytes.data(), bytes.size()) == bytes.size();
  const bool closed = std::fclose(fp) == 0;
  std::error_code ec;
  if (written && closed) {
    std::filesystem::rename(temp, target, ec);
    if (ec) {  // a system that renames over no existing file
      std::filesystem::remove(target, ec);
      std::filesystem::rename(temp, target, ec);
    }
    if (!ec) return true;
  }
  std::filesystem::remove(temp, ec);
  return false;
}

}  // namespace

std::uint64_t fnv1a(std::span<const char> bytes, std::uint64_t seed) {
  std::uint64_t h = seed;
  for (const char c : bytes) {
    h ^= static_cast<unsigned char>(c);
    h *= 1099511628211ull;
  }
  return h;
}

DayFileKey key_of_bytes(const std::filesystem::path& path, std::span<const char> bytes,
                        std::int64_t modified, std::uint64_t volume, std::uint64_t index) {
  DayFileKey key;
  std::error_code ec;
  const auto absolute = std::filesystem::absolute(path, ec);
  const auto u8 = (ec ? path : absolute).generic_u8string();
  key.path.assign(u8.begin(), u8.end());
  key.size = bytes.size();
  key.modified = modified;
  key.volume = volume;
  key.index = index;
  const std::size_t span = std::min(bytes.size(), DayFileKey::HASH_SPAN);
  key.head_hash = fnv1a(bytes.first(span));
  key.tail_hash = fnv1a(bytes.last(span));
  return key;
}

std::optional<std::int64_t> modified_ticks(const std::filesystem::path& path) {
  std::error_code ec;
  const auto t = std::filesystem::last_write_time(path, ec);
  if (ec) return std::nullopt;
  return static_cast<std::int64_t>(t.time_since_epoch().count());
}

std::optional<DayFileKey> key_of_file(const std::filesystem::path& path) {
  const auto modified = modified_ticks(path);
  if (!modified) return std::nullopt;
  std::FILE* fp = file_ops::open(path, "rb");
  if (!fp) return std::nullopt;
  const std::int64_t size = file_ops::length(fp);
  std::optional<DayFileKey> out;
  if (size >= 0) {
    const std::size_t span =
        std::min<std::size_t>(static_cast<std::size_t>(size), DayFileKey::HASH_SPAN);
    std::vector<char> head(span);
    std::vector<char> tail(span);
    bool ok = std::fseek(fp, 0, SEEK_SET) == 0 && std::fread(head.data(), 1, span, fp) == span;
    ok = ok &&
         std::fseek(fp, static_cast<long>(static_cast<std::size_t>(size) - span), SEEK_SET) == 0 &&
         std::fread(tail.data(), 1, span, fp) == span;
    if (ok) {
      DayFileKey key = key_of_bytes(path, {}, *modified);
      key.size = static_cast<std::uint64_t>(size);
      key.head_hash = fnv1a(head);
      key.tail_hash = fnv1a(tail);
      if (const auto id = file_ops::file_id(fp)) {
        key.volume = id->volume;
        key.index = id->index;
      }
      out = key;
    }
  }
  std::fclose(fp);
  return out;
}

std::string encode_summary(const DayFileKey& key, const DaySummary& summary) {
  Writer w(1024 + key.path.size() + summary.buckets.size() * MAX_PROBES * 19);
  w.bytes(MAGIC);
  w.le<std::uint32_t>(VERSION);
  w.text(key.path);
  w.le<std::uint64_t>(key.size);
  w.le<std::int64_t>(key.modified);
  w.le<std::uint64_t>(key.volume);
  w.le<std::uint64_t>(key.index);
  w.le<std::uint64_t>(key.head_hash);
  w.le<std::uint64_t>(key.tail_hash);
  put_aggregates(w, summary);
  w.seal(0);
  // The buckets after the aggregates, sealed on their own, so that a reader
  // of statistics alone stops before them.
  const std::size_t buckets_from = w.size();
  w.le<std::uint32_t>(static_cast<std::uint32_t>(summary.buckets.size()));
  for (const BucketRow& row : summary.buckets) {
    for (const ProbeBucket& b : row) {
      w.le<std::uint8_t>(b.flags);
      if (!(b.flags & ProbeBucket::HAS_POINT)) continue;
      w.f32(b.min);
      w.f32(b.max);
      w.f32(b.first);
      w.f32(b.last);
      w.le<std::uint8_t>(b.first_second);
      w.le<std::uint8_t>(b.last_second);
    }
  }
  w.seal(buckets_from);
  return w.take();
}

std::optional<CachedSummary> decode_summary(std::string_view bytes, bool buckets) {
  Reader r(bytes);
  if (r.bytes(MAGIC.size()) != MAGIC || r.le<std::uint32_t>() != VERSION) return std::nullopt;
  CachedSummary out;
  out.key.path = r.text();
  out.key.size = r.le<std::uint64_t>();
  out.key.modified = r.le<std::int64_t>();
  out.key.volume = r.le<std::uint64_t>();
  out.key.index = r.le<std::uint64_t>();
  out.key.head_hash = r.le<std::uint64_t>();
  out.key.tail_hash = r.le<std::uint64_t>();
  get_aggregates(r, out.summary);
  if (!r.sealed(0)) return std::nullopt;
  if (!buckets) return out;
  const std::size_t buckets_from = r.at();
  const auto count = r.le<std::uint32_t>();
  if (count > MAX_BUCKETS) return std::nullopt;
  out.summary.buckets.resize(count);
  for (BucketRow& row : out.summary.buckets) {
    for (ProbeBucket& b : row) {
      b.flags = r.le<std::uint8_t>();
      if (b.flags & ~(ProbeBucket::HAS_POINT | ProbeBucket::HAS_BREAK)) r.fail();
      if (!(b.flags & ProbeBucket::HAS_POINT)) continue;
      b.min = r.f32();
      b.max = r.f32();
      b.first = r.f32();
      b.last = r.f32();
      b.first_second = r.le<std::uint8_t>();
      b.last_second = r.le<std::uint8_t>();
      if (b.min > b.max || b.first_second >= BUCKET_SECONDS || b.last_second >= BUCKET_SECONDS)
        r.fail();
    }
    if (!r.ok()) return std::nullopt;
  }
  if (!r.sealed(buckets_from) || r.at() != bytes.size()) return std::nullopt;
  return out;
}

DaySummary summarize_day_bytes(LocalDate day, std::span<char> bytes) {
  DayFileReport report;
  std::vector<Sample> rows = parse_day_bytes(bytes, SUMMARY_MAX_ROWS, &report);
  const auto of_day = [&](const Sample& s) { return local_date(s.timestamp) == day; };
  // Mostly every row is of the file's date: nothing to move.
  const auto other = std::all_of(rows.begin(), rows.end(), of_day)
                         ? rows.end()
                         : std::stable_partition(rows.begin(), rows.end(), of_day);
  const int other_dates = static_cast<int>(rows.end() - other);
  rows.erase(other, rows.end());
  DaySummary summary = summarize_day(day, rows);
  summary.findings = {report.readable, report.own_header, report.unreadable_rows, other_dates,
                      report.more_rows};
  return summary;
}

SummaryCache::SummaryCache(std::filesystem::path folder) : folder_(std::move(folder)) {}

std::filesystem::path SummaryCache::file_for(const std::filesystem::path& day_file) const {
  // One folder per data folder, named by its path's hash; the path itself is
  // in every cache file, so two folders of one hash never mix.
  std::error_code ec;
  const auto absolute = std::filesystem::absolute(day_file, ec);
  const auto parent = (ec ? day_file : absolute).parent_path().generic_u8string();
  char name[17];
  std::snprintf(name, sizeof name, "%016llx",
                static_cast<unsigned long long>(fnv1a(std::span<const char>(
                    reinterpret_cast<const char*>(parent.data()), parent.size()))));
  auto file = day_file.filename();
  file += ".sum";
  return folder_ / name / file;
}

std::optional<DaySummary> SummaryCache::find(const std::filesystem::path& day_file,
                                             bool buckets) const {
  try {
    const auto key = key_of_file(day_file);
    if (!key) return std::nullopt;
    const auto bytes = file_ops::read_whole(file_for(day_file));
    if (!bytes) return std::nullopt;
    auto cached = decode_summary(std::string_view(bytes->data.get(), bytes->size), buckets);
    if (!cached || cached->key != *key) return std::nullopt;
    return std::move(cached->summary);
  } catch (...) {
    return std::nullopt;  // out of memory and the like: made again
  }
}

SummaryCache::Made SummaryCache::make(const std::filesystem::path& day_file, LocalDate day) const {
  Made out;
  try {
    const auto before = key_of_file(day_file);
    auto bytes = file_ops::read_whole(day_file);
    if (!bytes || !before) {
      out.summary = summarize_day(day, {});
      return out;
    }
    std::span<char> text(bytes->data.get(), bytes->size);
    // Key from the bytes before the parse, which may change them in place.
    const DayFileKey key =
        key_of_bytes(day_file, text, before->modified, before->volume, before->index);
    out.summary = summarize_day_bytes(day, text);
    // A file written meanwhile (today's) is summarised as read, not kept.
    const auto now = key_of_file(day_file);
    if (!now || *now != key) return out;
    const auto target = file_for(day_file);
    std::error_code ec;
    std::filesystem::create_directories(target.parent_path(), ec);
    out.stored = write_cache_file(target, encode_summary(key, out.summary));
  } catch (...) {
    // An unwritable settings folder: the summary still serves this time.
  }
  return out;
}

DaySummary SummaryCache::get(const std::filesystem::path& day_file, LocalDate day,
                             bool buckets) const {
  if (auto found = find(day_file, buckets)) return std::move(*found);
  DaySummary made = make(day_file, day).summary;
  if (!buckets) std::vector<BucketRow>().swap(made.buckets);
  return made;
}

}  // namespace kaldo
