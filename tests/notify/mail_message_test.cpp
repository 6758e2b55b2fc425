/*
 * Checks the text forms a mail needs on the wire: encoded header words, quoted-printable bodies,
 * dates with a zone offset, and the whole composed message. Most encoder tests go both ways,
 * comparing the output with a length limit or an exact string and then decoding it with the
 * helpers of mail_decode.h to get the input back. decoded_words() and lines_of() cut the output
 * into the units that the limits apply to. The zone test changes the TZ variable of the whole
 * process and puts it back at its end.
 */
#include "notify/mail_message.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "common/utf8_text.h"
#include "mail_decode.h"

namespace kaldo {
namespace {

using testing::base64_decode;
using testing::qp_decode;

// The words of an encoded header value, each decoded on its own.
std::vector<std::string> decoded_words(const std::string& value) {
  // The prefix "=?UTF-8?B?" is 10 characters and the closing "?=" is 2, hence the offsets. Words
  // are decoded one by one, since each has its own base64 padding and must be valid text by
  // itself.
  std::vector<std::string> words;
  std::size_t at = 0;
  while ((at = value.find("=?UTF-8?B?", at)) != std::string::npos) {
    const std::size_t end = value.find("?=", at + 10);
    EXPECT_LE(end + 2 - at, 75u) << "an encoded word longer than 75 characters";
    words.push_back(base64_decode(value.substr(at + 10, end - at - 10)));
    at = end + 2;
  }
  return words;
}

// What follows the last CRLF is kept as a line too, so text without a line end gives one line and
// text that ends in CRLF gives an empty last one.
std::vector<std::string> lines_of(const std::string& s) {
  std::vector<std::string> lines;
  std::size_t start = 0, at;
  while ((at = s.find("\r\n", start)) != std::string::npos) {
    lines.push_back(s.substr(start, at - start));
    start = at + 2;
  }
  lines.push_back(s.substr(start));
  return lines;
}

TEST(HeaderText, PlainShortAsciiStaysAsItIs) {
  // 9 is the length of "Subject: ", the part of the first line that is already taken when the
  // value begins.
  EXPECT_EQ(encode_header_text("[Cold room] ALARM: S1", 9), "[Cold room] ALARM: S1");
}

TEST(HeaderText, EncodedWordsDecodeToTheTextAndNeverSplitACharacter) {
  // Of the 75 characters of a word, 12 are framing. The 63 left hold 60 of base64, which comes in
  // groups of four, and so 45 bytes of text. As 45 is odd, a plain cut would halve a two-byte
  // character.
  const std::vector<std::string> cases = {
      "[Chłodnia 2] ALARM: S1 ALARM GÓRNY 9.50 °C",
      "[Холодильна камера] ТРИВОГА: S3 ВЕРХНЯ ТРИВОГА 12.00 °C, S4 ВІДСУТНІЙ ЗОНД",
      "ASCII only but far too long for one header line: " + std::string(60, 'x'),
      "emoji \xF0\x9F\x8C\xA1 thermometer",
      "żżżżżżżżżżżżżżżżżżżżżżżżżżżżżżż",  // two-byte characters across the 45-byte cut
  };
  for (const std::string& text : cases) {
    SCOPED_TRACE(text);
    const std::string value = encode_header_text(text, 9);
    std::string joined;
    for (const std::string& w : decoded_words(value)) {
      EXPECT_TRUE(is_valid_utf8(w)) << "a word that ends inside a character";
      joined += w;
    }
    EXPECT_EQ(joined, text);
    for (const std::string& line : lines_of("Subject: " + value)) EXPECT_LE(line.size(), 78u);
  }
}

TEST(HeaderText, LineBreaksCannotStartAHeaderOfTheirOwn) {
  // A folded header may hold a line feed, but only with a blank after it. "\nBcc" would begin a
  // new header and add a recipient.
  const std::string value = encode_header_text("x\r\nBcc: victim@example.com", 9);
  EXPECT_EQ(value.find("\nBcc"), std::string::npos);
  EXPECT_EQ(value.find('\r'), std::string::npos);
}

TEST(QuotedPrintable, EncodesWhatMustBeAndDecodesBack) {
  // A blank at a line end can be lost on the way, a leading dot has a meaning of its own in SMTP,
  // and a leading "From " is altered by some mailbox formats. Hence these three are escaped
  // although they are plain ASCII.
  struct Case {
    std::string text;
    std::string encoded;
  } cases[] = {
      {"a=b", "a=3Db"},
      {"ż", "=C5=BC"},
      {"trailing blank ", "trailing blank=20"},
      {"two\nlines", "two\r\nlines"},
      {".starts with a dot", "=2Estarts with a dot"},
      {"From here", "=46rom here"},
      {"tab\tinside", "tab\tinside"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(quoted_printable(c.text), c.encoded);
    EXPECT_EQ(qp_decode(quoted_printable(c.text)), c.text);
  }
}

TEST(QuotedPrintable, LongLinesAreSoftBrokenWithinTheLimit) {
  // The second line has 100 bytes that each become three characters, such as "=C5", so a soft
  // break inside an escape would spoil the decoded text.
  const std::string text = std::string(200, 'a') + "\n" + std::string(100, '\xC5') + "Ą";
  const std::string qp = quoted_printable(text);
  for (const std::string& line : lines_of(qp)) EXPECT_LE(line.size(), 76u);
  EXPECT_EQ(qp_decode(qp), text);
}

TEST(MailDate, WeekdayMonthAndOffsetAsMailWantsThem) {
  // The 999999 microseconds are dropped, not rounded up: the second stays 09.
  EXPECT_EQ(rfc5322_date(make_local(2026, 12, 31, 21, 5, 9, 999999), 60),
            "Thu, 31 Dec 2026 21:05:09 +0100");
  // -210 minutes is 3 hours 30 minutes west, so the sign must apply to the whole offset and give
  // -0330, not -0430.
  EXPECT_EQ(rfc5322_date(make_local(2027, 3, 1, 0, 0, 0), -210), "Mon, 1 Mar 2027 00:00:00 -0330");
  EXPECT_EQ(iso_with_offset(make_local(2027, 7, 4, 8, 30, 0), 180), "2027-07-04T08:30:00+03:00");
}

#ifndef _WIN32
// The offset follows the computer's zone and its summer time.
TEST(MailDate, TheOffsetIsTheZonesOnThatDay) {
  const char* old = std::getenv("TZ");
  // Copied before setenv() replaces the variable, as the pointer may then no longer be good.
  const std::string saved = old != nullptr ? old : "";
  setenv("TZ", "Europe/Warsaw", 1);
  tzset();
  EXPECT_EQ(utc_offset_minutes(make_local(2027, 1, 9, 2, 14, 5)), 60);
  EXPECT_EQ(utc_offset_minutes(make_local(2027, 7, 9, 2, 14, 5)), 120);
  setenv("TZ", "America/St_Johns", 1);
  tzset();
  EXPECT_EQ(utc_offset_minutes(make_local(2027, 1, 9, 12, 0, 0)), -210);
  if (old != nullptr)
    setenv("TZ", saved.c_str(), 1);
  else
    unsetenv("TZ");
  // The C library reads TZ again only here, so without this call later tests could run in the
  // wrong zone.
  tzset();
}
#endif

TEST(ComposeMail, HeadersBodyAndLineEndsOnTheWire) {
  MailMessage m;
  m.from = "logger@site.example";
  m.to = {"a@example.com", "b@example.com"};
  m.subject = "[Chłodnia] ALARM";
  m.body = "Sonda: S1\nOdczyt: 9.50 °C";
  m.time = make_local(2026, 12, 31, 21, 5, 9);
  m.utc_offset_minutes = 60;
  // The blanks and the slash are left out of the id's host part, which gives
  // "hostnamewithbadchars" below.
  m.message_id = new_message_id("host name/with bad chars");
  const std::string mail = compose_mail(m);

  EXPECT_NE(mail.find("Date: Thu, 31 Dec 2026 21:05:09 +0100\r\n"), std::string::npos);
  EXPECT_NE(mail.find("From: <logger@site.example>\r\n"), std::string::npos);
  EXPECT_NE(mail.find("To: <a@example.com>,\r\n <b@example.com>\r\n"), std::string::npos);
  EXPECT_NE(mail.find("Subject: =?UTF-8?B?"), std::string::npos);
  EXPECT_NE(mail.find("Content-Type: text/plain; charset=UTF-8\r\n"), std::string::npos);
  EXPECT_NE(mail.find("Content-Transfer-Encoding: quoted-printable\r\n"), std::string::npos);
  EXPECT_NE(mail.find("Message-ID: <"), std::string::npos);
  EXPECT_NE(mail.find("@hostnamewithbadchars>\r\n"), std::string::npos);
  EXPECT_NE(mail.find("\r\n\r\nSonda: S1\r\nOdczyt: 9.50 =C2=B0C\r\n"), std::string::npos);
  // The finished mail must be 7-bit with CRLF line ends throughout, so every byte is looked at,
  // headers included.
  for (std::size_t i = 0; i < mail.size(); ++i) {
    if (mail[i] == '\n') {
      ASSERT_TRUE(i > 0 && mail[i - 1] == '\r') << "a bare LF at " << i;
    }
    ASSERT_LT(static_cast<unsigned char>(mail[i]), 128u) << "an 8-bit byte at " << i;
  }
  EXPECT_NE(new_message_id("h"), new_message_id("h"));
}

}  // namespace
}  // namespace kaldo
