#include "storage/csv_scanner.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace kaldo {
namespace {

using Rows = std::vector<std::vector<std::string>>;

Rows scan(std::string text, bool* open_quote = nullptr) {
  CsvScanner scanner(text);
  Rows rows;
  std::vector<std::string_view> fields;
  while (scanner.next_row(fields)) rows.emplace_back(fields.begin(), fields.end());
  if (open_quote) *open_quote = scanner.ended_in_open_quote();
  return rows;
}

bool ends_field(char c) { return c == ';' || c == '\n' || c == '\r'; }

// The scanner's rules, one byte at a time.
Rows plain_scan(const std::string& text, bool* open_quote) {
  Rows rows;
  *open_quote = false;
  std::size_t i = 0;
  while (i < text.size()) {
    std::vector<std::string> row;
    const bool empty_line = text[i] == '\n' || text[i] == '\r';
    while (!empty_line) {
      std::string field;
      bool quoted = i < text.size() && text[i] == '"';
      if (quoted) ++i;
      for (; i < text.size() && (quoted || !ends_field(text[i])); ++i) {
        if (quoted && text[i] == '"') {
          if (i + 1 < text.size() && text[i + 1] == '"') {
            ++i;
          } else {
            quoted = false;
            continue;
          }
        }
        field += text[i];
      }
      *open_quote = *open_quote || quoted;
      row.push_back(field);
      if (i == text.size() || text[i] != ';') break;
      ++i;
    }
    if (i < text.size() && text[i++] == '\r' && i < text.size() && text[i] == '\n') ++i;
    rows.push_back(row);
  }
  return rows;
}

TEST(CsvScanner, Rows) {
  const std::string long_field(40, 'x');
  const struct {
    const char* name;
    std::string text;
    Rows rows;
    bool open_quote = false;
  } cases[] = {
      {"nothing", "", {}},
      {"one field", "a", {{"a"}}},
      {"empty line", "\n", {{}}},
      {"row ends", "a;b\r\nc\rd\n\ne", {{"a", "b"}, {"c"}, {"d"}, {}, {"e"}}},
      {"empty fields", ";;\n", {{"", "", ""}}},
      {"ends after a separator", "a;", {{"a", ""}}},
      {"long fields",
       long_field + ";" + long_field + "\n" + long_field,
       {{long_field, long_field}, {long_field}}},
      {"tabs and other control bytes are text",
       "a\tb\x01;\x0B\x0C\x0E\n",
       {{"a\tb\x01", "\x0B\x0C\x0E"}}},
      {"quotes", "\"a;b\";\"say \"\"hi\"\"\";\"x\"y;\"\"\n", {{"a;b", "say \"hi\"", "xy", ""}}},
      {"quote inside a plain field", "0123456789ab\"cd;e\"f\n", {{"0123456789ab\"cd", "e\"f"}}},
      {"quoted row ends", "\"a\nb\r\nc\";d\n", {{"a\nb\r\nc", "d"}}},
      {"quote open at the end", "a;\"b;c\nd", {{"a", "b;c\nd"}}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    bool open_quote = false;
    EXPECT_EQ(scan(c.text, &open_quote), c.rows);
    EXPECT_EQ(open_quote, c.open_quote);
  }
}

// Rows are taken many bytes at a time; wherever a field, a quote or a row end
// falls against those blocks, the rows are the same as byte by byte.
TEST(CsvScanner, SameRowsAsByteByByte) {
  const char* pieces[] = {";",
                          "\n",
                          "\r",
                          "\r\n",
                          "\"",
                          "\"\"",
                          "\t",
                          "\x01",
                          ":",
                          "a",
                          "ab",
                          "23,45",
                          "BŁĄD ODCZYTU",
                          "0123456789abcdef",
                          "2026-01-31;12:00:00;"};
  std::mt19937 rng(31);
  std::uniform_int_distribution<std::size_t> piece(0, std::size(pieces) - 1);
  for (int i = 0; i < 20000; ++i) {
    std::string text;
    const int n = static_cast<int>(rng() % 40);
    for (int k = 0; k < n; ++k) text += pieces[piece(rng)];
    bool open_quote = false;
    bool expected_open_quote = false;
    const Rows expected = plain_scan(text, &expected_open_quote);
    ASSERT_EQ(scan(text, &open_quote), expected) << text;
    ASSERT_EQ(open_quote, expected_open_quote) << text;
  }
}

}  // namespace
}  // namespace kaldo
