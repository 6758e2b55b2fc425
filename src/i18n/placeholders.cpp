#include "i18n/placeholders.h"

#include <algorithm>

namespace kaldo::i18n_detail {

std::optional<std::string> fill_placeholders(std::string_view text, const TrArgs& args) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if ((c == '{' || c == '}') && i + 1 < text.size() && text[i + 1] == c) {
      out += c;
      ++i;
      continue;
    }
    if (c == '}') return std::nullopt;
    if (c != '{') {
      out += c;
      continue;
    }
    // A name runs to the next brace, which must close it.
    const auto close = text.find_first_of("{}", i + 1);
    if (close == std::string_view::npos || text[close] != '}' || close == i + 1)
      return std::nullopt;
    const std::string_view name = text.substr(i + 1, close - i - 1);
    const auto arg =
        std::find_if(args.begin(), args.end(), [&](const auto& a) { return a.first == name; });
    if (arg == args.end()) return std::nullopt;
    out += arg->second;
    i = close;
  }
  return out;
}

}  // namespace kaldo::i18n_detail
