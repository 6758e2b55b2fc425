#pragma once
// Reading back what the mail encoder wrote: base64 (encoded header words,
// attachments) and quoted-printable (the text body), as a mail reader would.
#include <cstddef>
#include <string>

namespace kaldo::testing {

// Skips what is not base64 (line ends, the '=' padding).
inline std::string base64_decode(const std::string& s) {
  const std::string table = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  unsigned v = 0;
  int bits = 0;
  for (const char c : s) {
    const auto at = table.find(c);
    if (at == std::string::npos) continue;
    v = (v << 6) | static_cast<unsigned>(at);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out += static_cast<char>((v >> bits) & 0xff);
    }
  }
  return out;
}

// Soft line breaks ("=" before the line end) join; line ends become '\n'.
inline std::string qp_decode(const std::string& s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '=' && s.compare(i + 1, 2, "\r\n") == 0) {
      i += 2;
    } else if (s[i] == '=' && i + 2 < s.size()) {
      out += static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else if (s.compare(i, 2, "\r\n") == 0) {
      out += '\n';
      ++i;
    } else {
      out += s[i];
    }
  }
  return out;
}

}  // namespace kaldo::testing
