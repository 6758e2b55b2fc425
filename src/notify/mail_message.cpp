/*
 * Builds a complete e-mail as text: compose_mail writes the headers, a blank line and then the
 * encoded body. Addresses, subject and Message-ID have their line breaks replaced by blanks on the
 * way, and the body goes through quoted_printable. The caller supplies the time, the offset and
 * the Message-ID, for which utc_offset_minutes and new_message_id are there. Only new_message_id
 * holds state, a seed and a counter shared by all its calls in the process.
 */
#include "notify/mail_message.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>

namespace kaldo {

namespace {

constexpr std::string_view CRLF = "\r\n";

bool plain_ascii(std::string_view s) {
  for (const char c : s) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u > 0x7e) return false;
  }
  return true;
}

std::string base64(std::string_view bytes) {
  static constexpr char table[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  std::size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    const unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) |
                       (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                       static_cast<unsigned char>(bytes[i + 2]);
    out += table[(v >> 18) & 63];
    out += table[(v >> 12) & 63];
    out += table[(v >> 6) & 63];
    out += table[v & 63];
  }
  // One or two bytes are left over: "M" gives "TQ==" and "Ma" gives "TWE=".
  if (i < bytes.size()) {
    unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    out += table[(v >> 18) & 63];
    out += table[(v >> 12) & 63];
    out += i + 1 < bytes.size() ? table[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

// The length of the UTF-8 sequence that starts with `lead` (1 for a stray byte).
std::size_t sequence_length(unsigned char lead) {
  if (lead >= 0xf0 && lead < 0xf8) return 4;
  if (lead >= 0xe0) return lead < 0xf0 ? 3 : 1;
  if (lead >= 0xc0) return 2;
  return 1;
}

// Header values never carry a line break: a text with one would start a
// header of its own.
std::string one_line(std::string_view s) {
  std::string out;
  for (const char c : s) out += (c == '\r' || c == '\n') ? ' ' : c;
  return out;
}

}  // namespace

std::string encode_header_text(std::string_view text, std::size_t used) {
  const std::string utf8 = one_line(text);
  // Printable text that is too long is encoded as well, since encoded words can be folded between
  // any two characters.
  if (plain_ascii(utf8) && used + utf8.size() <= 78) return utf8;
  // A word is at most 75 characters and a line at most 78: "=?UTF-8?B?" and
  // "?=" take 12, and every 3 bytes of text take 4 of base64.
  const auto max_bytes = [](std::size_t room) {
    return std::max<std::size_t>(3, (std::min<std::size_t>(room, 75) - 12) / 4 * 3);
  };
  std::string out;
  std::size_t i = 0;
  while (i < utf8.size()) {
    // Only the first word shares its line with the header name. Later ones get 77, one less than
    // 78 for the folding space, which the lambda then caps at 75.
    const std::size_t MAX_BYTES = max_bytes(out.empty() && used < 66 ? 78 - used : 77);
    std::size_t end = i;
    while (end < utf8.size()) {
      const std::size_t n = sequence_length(static_cast<unsigned char>(utf8[end]));
      // The word stops before a character that would not fit, as each encoded word has to decode
      // on its own.
      if (end + n - i > MAX_BYTES) break;
      end += std::min(n, utf8.size() - end);
    }
    // A character longer than the room left still goes whole.
    if (end == i)
      end += std::min(sequence_length(static_cast<unsigned char>(utf8[i])), utf8.size() - i);
    if (!out.empty()) out += std::string(CRLF) + " ";
    out += "=?UTF-8?B?" + base64(std::string_view(utf8).substr(i, end - i)) + "?=";
    i = end;
  }
  return out;
}

std::string quoted_printable(std::string_view utf8) {
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string out;
  std::size_t start = 0;
  while (start <= utf8.size()) {
    std::size_t stop = utf8.find('\n', start);
    const bool last = stop == std::string_view::npos;
    if (last) stop = utf8.size();
    std::string_view line = utf8.substr(start, stop - start);
    if (line.ends_with('\r')) line.remove_suffix(1);

    std::string encoded;
    std::size_t width = 0;
    for (std::size_t i = 0; i < line.size(); ++i) {
      const auto u = static_cast<unsigned char>(line[i]);
      const bool at_end = i + 1 == line.size();
      const bool starts_dot = i == 0 && u == '.';
      const bool starts_from = i == 0 && line.starts_with("From ");
      std::string piece;
      if (u == '=' || u > 126 || (u < 32 && u != '\t') || ((u == ' ' || u == '\t') && at_end) ||
          starts_dot || starts_from) {
        // Each byte is written as two hex digits, so "é" becomes "=C3=A9".
        piece = {'=', hex[u >> 4], hex[u & 15]};
      } else {
        piece = std::string(1, static_cast<char>(u));
      }
      // A soft break leaves room for the "=" that ends the line.
      if (width + piece.size() > 75) {
        // An "=XX" piece moves whole to the next line: at width 73 it would reach 76, so the break
        // comes first.
        encoded += "=";
        encoded += CRLF;
        width = 0;
      }
      encoded += piece;
      width += piece.size();
    }
    out += encoded;
    if (last) break;
    out += CRLF;
    start = stop + 1;
  }
  return out;
}

int utc_offset_minutes(LocalTime time) {
  // Counts the wall clock as if it were UTC, so the difference from the true epoch time is the
  // zone offset; 3600 s give 60, and rounding absorbs floating-point error.
  const double local = std::chrono::duration<double>(time.time_since_epoch()).count();
  const double utc = to_epoch_seconds(time);
  return static_cast<int>(std::lround((local - utc) / 60.0));
}

namespace {

// The sign comes from minutes and the digits from its absolute value, so -30 gives "-00:30" or
// "-0030".
std::string offset_text(int minutes, bool colon) {
  char buf[16];
  const int a = std::abs(minutes);
  std::snprintf(buf, sizeof buf, colon ? "%c%02d:%02d" : "%c%02d%02d", minutes < 0 ? '-' : '+',
                a / 60, a % 60);
  return buf;
}

}  // namespace

std::string rfc5322_date(LocalTime time, int utc_offset_minutes) {
  // The mail format demands these English names, so they must not follow the locale or the
  // notice's language.
  static constexpr const char* day_names[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static constexpr const char* month_names[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  using namespace std::chrono;
  const local_days day = floor<days>(time);
  const year_month_day ymd{day};
  const weekday wd{day};
  const hh_mm_ss tod{floor<seconds>(time - day)};
  char buf[64];
  std::snprintf(buf, sizeof buf, "%s, %u %s %d %02d:%02d:%02d ", day_names[wd.c_encoding()],
                static_cast<unsigned>(ymd.day()),
                month_names[static_cast<unsigned>(ymd.month()) - 1], static_cast<int>(ymd.year()),
                static_cast<int>(tod.hours().count()), static_cast<int>(tod.minutes().count()),
                static_cast<int>(tod.seconds().count()));
  return buf + offset_text(utc_offset_minutes, false);
}

std::string iso_with_offset(LocalTime time, int utc_offset_minutes) {
  std::string date_time = format_date_time(time);
  // Relies on format_date_time putting a ten-character date and one separator first.
  date_time[10] = 'T';
  return date_time + offset_text(utc_offset_minutes, true);
}

// Time, a random seed and a counter together keep ids apart: the counter within one microsecond,
// the seed between processes. Characters other than ASCII letters, digits, "-" and "." are dropped
// from the host, and a host with none left is replaced.
std::string new_message_id(std::string_view host) {
  static std::atomic<unsigned long long> counter{0};
  static const unsigned long long seed = [] {
    std::random_device rd;
    return (static_cast<unsigned long long>(rd()) << 32) ^ rd();
  }();
  std::string safe;
  for (const char c : host)
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
        c == '.')
      safe += c;
  if (safe.empty()) safe = "kaldo8.invalid";
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  // Three 64-bit hex numbers take at most 48 characters, and the bracket, dots and "@" four more,
  // so the buffer holds them.
  char buf[80];
  std::snprintf(buf, sizeof buf, "<%llx.%llx.%llx@",
                static_cast<unsigned long long>(
                    std::chrono::duration_cast<std::chrono::microseconds>(now).count()),
                seed, counter.fetch_add(1));
  return buf + safe + ">";
}

std::string compose_mail(const MailMessage& m) {
  std::string out;
  const auto header = [&](std::string_view name, const std::string& value) {
    out += name;
    out += ": ";
    out += value;
    out += CRLF;
  };
  header("Date", rfc5322_date(m.time, m.utc_offset_minutes));
  header("From", "<" + one_line(m.from) + ">");
  std::string to;
  for (const std::string& r : m.to) {
    // The comma goes in first, so from the second address on the fold lands between the comma and
    // the address.
    if (!to.empty()) to += ",";
    // One address a line keeps a long list within the line limit.
    to += (to.empty() ? "" : std::string(CRLF) + " ") + "<" + one_line(r) + ">";
  }
  header("To", to);
  header("Subject", encode_header_text(m.subject, 9));
  header("Message-ID", one_line(m.message_id));
  header("MIME-Version", "1.0");
  header("Content-Type", "text/plain; charset=UTF-8");
  header("Content-Transfer-Encoding", "quoted-printable");
  header("Auto-Submitted", "auto-generated");
  out += CRLF;
  out += quoted_printable(m.body);
  out += CRLF;
  return out;
}

}  // namespace kaldo
