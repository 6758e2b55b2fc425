#include "storage/folder_lock.h"

#include <charconv>
#include <cstdio>
#include <thread>
#include <utility>
#include <vector>

#include "common/file_error.h"
#include "common/utf8_text.h"
#include "storage/folder_lock_os.h"

namespace kaldo {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view MAGIC = "KALDO8 lock";
// Far more than any lock of ours; a bigger file is not one.
constexpr std::size_t MAX_BYTES = 4096;
// Rounds of looking at a lock that changes under us: another copy creates,
// takes over or removes it at the same moment.
constexpr int ATTEMPTS = 10;
// Of those, the ones after a short pause (a lock half-way through being
// written or removed): 150 ms in all, so that a caller that tries again at
// every save does not stall.
constexpr int PAUSED_LOOKS = 4;

// A value on one line: control characters would end it, and a system name
// that is not UTF-8 keeps its ASCII letters.
std::string one_line(std::string_view text) {
  std::string out;
  const bool utf8 = is_valid_utf8(text);
  for (const char c : text) {
    const auto b = static_cast<unsigned char>(c);
    out += b < 0x20 || b == 0x7F || (!utf8 && b >= 0x80) ? '?' : c;
  }
  return out;
}

// A host name as part of a file name.
std::string file_name_part(std::string_view host) {
  std::string out;
  for (const char c : host) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '-' || c == '_';
    out += plain ? c : '_';
  }
  return out.substr(0, 64);
}

std::string format_utc(std::chrono::sys_seconds t) {
  const auto day = std::chrono::floor<std::chrono::days>(t);
  const std::chrono::year_month_day ymd{day};
  const std::chrono::hh_mm_ss hms{t - day};
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02u-%02uT%02d:%02d:%02dZ", static_cast<int>(ymd.year()),
                static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                static_cast<int>(hms.hours().count()), static_cast<int>(hms.minutes().count()),
                static_cast<int>(hms.seconds().count()));
  return buf;
}

std::optional<int> digits(std::string_view s) {
  int value = 0;
  for (const char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return s.empty() ? std::nullopt : std::optional<int>(value);
}

// "YYYY-MM-DDTHH:MM:SSZ" and nothing else.
std::optional<std::chrono::sys_seconds> parse_utc(std::string_view s) {
  if (s.size() != 20 || s[4] != '-' || s[7] != '-' || s[10] != 'T' || s[13] != ':' ||
      s[16] != ':' || s[19] != 'Z')
    return std::nullopt;
  const auto y = digits(s.substr(0, 4)), mo = digits(s.substr(5, 2)), d = digits(s.substr(8, 2));
  const auto h = digits(s.substr(11, 2)), mi = digits(s.substr(14, 2)),
             se = digits(s.substr(17, 2));
  if (!y || !mo || !d || !h || !mi || !se || *h > 23 || *mi > 59 || *se > 59) return std::nullopt;
  const std::chrono::year_month_day ymd{std::chrono::year(*y),
                                        std::chrono::month(static_cast<unsigned>(*mo)),
                                        std::chrono::day(static_cast<unsigned>(*d))};
  if (!ymd.ok()) return std::nullopt;
  return std::chrono::sys_days(ymd) + std::chrono::hours(*h) + std::chrono::minutes(*mi) +
         std::chrono::seconds(*se);
}

// A positive whole number, as written by format_lock.
std::optional<std::int64_t> parse_pid(std::string_view s) {
  if (s.empty() || s.size() > 18 || s.front() == '0') return std::nullopt;
  std::int64_t value = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  if (ec != std::errc() || end != s.data() + s.size() || value <= 0) return std::nullopt;
  return value;
}

// Whether the holder's process is gone, as far as this host can tell; any
// doubt leaves it alive.
bool gone(const LockHolder& holder, const LockHolder& me) {
  if (holder.pid == me.pid) {
    // This very process (through another FolderLock), or one before a
    // restart that had the same PID.
    return !holder.process_start.empty() && !me.process_start.empty() &&
           holder.process_start != me.process_start;
  }
  switch (lock_os::process_alive(holder.pid)) {
    case lock_os::Alive::no:
      return true;
    case lock_os::Alive::unknown:
      return false;
    case lock_os::Alive::yes:
      break;
  }
  if (holder.process_start.empty()) return false;
  const std::string now = lock_os::process_start(holder.pid);
  return !now.empty() && now != holder.process_start;
}

LockResult failed(const std::error_code& error, const fs::path& path) {
  LockResult r;
  r.state = LockState::failed;
  r.error = error;
  r.message = FileError(error, path).what();
  return r;
}

LockResult held_by(LockHolder holder) {
  LockResult r;
  r.state = LockState::held;
  r.holder = std::move(holder);
  return r;
}

LockResult acquired(std::optional<LockHolder> taken_over) {
  LockResult r;
  r.state = LockState::acquired;
  r.holder = std::move(taken_over);
  return r;
}

LockResult unreadable(LockFault fault) {
  LockResult r;
  r.state = LockState::unreadable;
  r.fault = fault;
  return r;
}

}  // namespace

LockHolder this_process() {
  LockHolder me;
  me.pid = lock_os::own_pid();
  me.host = one_line(lock_os::host_name());
  me.user = one_line(lock_os::user_name());
  me.process_start = one_line(lock_os::process_start(me.pid));
  return me;
}

bool same_host(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

std::string format_lock(const LockHolder& holder) {
  std::string text(MAGIC);
  text += "\npid=" + std::to_string(holder.pid);
  text += "\nhost=" + one_line(holder.host);
  text += "\nuser=" + one_line(holder.user);
  if (holder.since) text += "\nsince=" + format_utc(*holder.since);
  if (!holder.process_start.empty()) text += "\nstart=" + one_line(holder.process_start);
  text += '\n';
  return text;
}

ParsedLock parse_lock(std::string_view bytes) {
  const auto fault = [](LockFault f) { return ParsedLock{std::nullopt, f}; };
  if (bytes.empty()) return fault(LockFault::empty);
  std::vector<std::string_view> lines;
  for (std::size_t start = 0; start < bytes.size();) {
    const std::size_t end = bytes.find('\n', start);
    // A last line without its line end: the file was cut short.
    if (end == std::string_view::npos) {
      const bool ours = lines.empty() ? bytes.substr(start).starts_with(MAGIC) : true;
      return fault(ours ? LockFault::damaged : LockFault::foreign);
    }
    std::string_view line = bytes.substr(start, end - start);
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    start = end + 1;
  }
  if (lines.front() != MAGIC) return fault(LockFault::foreign);
  if (!is_valid_utf8(bytes)) return fault(LockFault::damaged);

  LockHolder holder;
  bool has_pid = false, has_host = false, has_user = false, has_since = false, has_start = false;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const std::string_view line = lines[i];
    if (line.empty()) continue;
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) return fault(LockFault::damaged);
    const std::string_view key = line.substr(0, eq), value = line.substr(eq + 1);
    const auto once = [&](bool& seen) {
      const bool first = !seen;
      seen = true;
      return first;
    };
    if (key == "pid") {
      const auto pid = parse_pid(value);
      if (!once(has_pid) || !pid) return fault(LockFault::damaged);
      holder.pid = *pid;
    } else if (key == "host") {
      if (!once(has_host) || value.empty()) return fault(LockFault::damaged);
      holder.host = value;
    } else if (key == "user") {
      if (!once(has_user)) return fault(LockFault::damaged);
      holder.user = value;
    } else if (key == "since") {
      const auto since = parse_utc(value);
      if (!once(has_since) || !since) return fault(LockFault::damaged);
      holder.since = since;
    } else if (key == "start") {
      if (!once(has_start)) return fault(LockFault::damaged);
      holder.process_start = value;
    }
  }
  if (!has_pid || !has_host) return fault(LockFault::damaged);
  return ParsedLock{std::move(holder), LockFault::none};
}

FolderLock::FolderLock(fs::path folder, std::string file_name)
    : folder_(std::move(folder)), path_(folder_ / path_from_utf8(file_name)) {}

FolderLock::~FolderLock() { release(); }

FolderLock::FolderLock(FolderLock&&) noexcept = default;

FolderLock& FolderLock::operator=(FolderLock&& other) noexcept {
  if (this != &other) {
    release();
    folder_ = std::move(other.folder_);
    path_ = std::move(other.path_);
    content_ = std::move(other.content_);
    own_ = std::move(other.own_);
  }
  return *this;
}

LockResult FolderLock::acquire() {
  if (own_) {
    if (check() != Check::no) return acquired(std::nullopt);
    // Our file is gone from its place (the folder was removed, say): the
    // folder is free again for whoever comes first.
    own_.reset();
  }
  LockHolder me = this_process();
  me.since = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
  const std::string content = format_lock(me);
  const fs::path temp =
      folder_ / path_from_utf8(path_to_utf8(path_.filename()) + "." + file_name_part(me.host) +
                               "." + std::to_string(me.pid) + ".new");

  std::optional<LockHolder> taken_over;
  int paused = 0;
  // True after a pause when another look is allowed.
  const auto look_again = [&paused] {
    if (paused == PAUSED_LOOKS) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10 << paused++));
    return true;
  };
  LockResult answer =
      failed(std::make_error_code(std::errc::resource_unavailable_try_again), path_);
  for (int attempt = 0; attempt < ATTEMPTS; ++attempt) {
    const bool last = attempt + 1 == ATTEMPTS;
    std::string bytes;
    std::error_code error;
    switch (lock_os::read(path_, MAX_BYTES, bytes, error)) {
      case lock_os::ReadStatus::missing: {
        lock_os::OwnFilePtr file = lock_os::create(path_, temp, content, error);
        if (file) {
          own_ = std::move(file);
          content_ = content;
          return acquired(std::move(taken_over));
        }
        // Somebody was quicker: see who.
        if (error == std::errc::file_exists) continue;
        answer = failed(error, path_);
        if (lock_os::passing(error) && !last && look_again()) continue;
        return answer;
      }
      case lock_os::ReadStatus::not_a_file:
        return unreadable(LockFault::not_a_file);
      case lock_os::ReadStatus::too_large:
        return unreadable(bytes.starts_with(MAGIC) ? LockFault::damaged : LockFault::foreign);
      case lock_os::ReadStatus::error:
        answer = failed(error, path_);
        if (lock_os::passing(error) && !last && look_again()) continue;
        return answer;
      case lock_os::ReadStatus::ok:
        break;
    }

    ParsedLock parsed = parse_lock(bytes);
    if (!parsed.holder) {
      answer = unreadable(parsed.fault);
      // Where the file system cannot link, a copy writes its lock in place:
      // for a moment the file is there, empty or short.
      if (parsed.fault != LockFault::foreign && !last && look_again()) continue;
      return answer;
    }
    LockHolder& holder = *parsed.holder;
    if (!same_host(holder.host, me.host) || !gone(holder, me)) return held_by(std::move(holder));

    switch (lock_os::remove_unused(path_, bytes, error)) {
      case lock_os::Removal::removed:
        taken_over = std::move(holder);
        continue;
      case lock_os::Removal::changed:
        continue;
      case lock_os::Removal::in_use:
        // Someone alive keeps the file: the holder after all, or another
        // copy taking it over right now. Look again; the answer stands after
        // the last look.
        answer = held_by(std::move(holder));
        if (!last && look_again()) continue;
        return answer;
      case lock_os::Removal::error:
        answer = failed(error, path_);
        if (lock_os::passing(error) && !last && look_again()) continue;
        return answer;
    }
  }
  return answer;
}

void FolderLock::release() noexcept {
  if (!own_) return;
  lock_os::remove_own(*own_, path_, content_);
  own_.reset();
  content_.clear();
}

FolderLock::Check FolderLock::check() const {
  return own_ ? lock_os::still_ours(*own_, path_) : Check::no;
}

}  // namespace kaldo
