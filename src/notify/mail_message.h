// An e-mail as the program writes it: RFC 5322 headers (Date with the UTC
// offset, a Message-ID of its own, the subject as RFC 2047 encoded words when
// it is not plain ASCII) and a UTF-8 plain-text body in quoted-printable, so
// that every line on the wire is short 7-bit text whatever the language.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/local_time.h"

namespace kaldo {

struct MailMessage {
  std::string from;
  std::vector<std::string> to;  // every recipient, named in To
  std::string subject;          // UTF-8
  std::string body;             // UTF-8, lines separated by "\n"
  LocalTime time{};
  int utc_offset_minutes = 0;
  std::string message_id;  // "<...@...>"
};

// The whole message, lines ending in CRLF, ready for DATA.
std::string compose_mail(const MailMessage& message);

// "Subject"-style header value: the text itself when it is printable ASCII
// and fits, else "=?UTF-8?B?...?=" words of at most 75 characters, split
// between whole characters and folded (CRLF and a space) between words.
// `used` is the length of the header line before the value ("Subject: ").
std::string encode_header_text(std::string_view utf8, std::size_t used);
// Quoted-printable of UTF-8 text: lines of at most 76 characters (soft
// breaks "=" CRLF), CRLF line ends, "=" and bytes above 126 as "=XX", a
// blank before a line end encoded, a leading "." and "From " encoded too.
std::string quoted_printable(std::string_view utf8);
// "Thu, 31 Dec 2026 21:05:09 +0100"
std::string rfc5322_date(LocalTime time, int utc_offset_minutes);
// The local time's offset from UTC in whole minutes, from the system's zone.
int utc_offset_minutes(LocalTime time);
// "2026-12-31T21:05:09+01:00"
std::string iso_with_offset(LocalTime time, int utc_offset_minutes);
// "<hex.hex@host>" unique per call; `host` is made safe for the header.
std::string new_message_id(std::string_view host);

}  // namespace kaldo
