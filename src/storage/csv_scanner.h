// Lenient reading of ';'-separated rows, the way the day files are read back.
#pragma once

#include <span>
#include <string_view>
#include <vector>

namespace kaldo {

// Splits a text into rows and fields without copying: a quoted field is
// unescaped in place, so the caller's buffer changes and every field is a view
// into it. Rows end at "\r\n", "\r" or "\n" outside quotes. A doubled quote in a
// quoted field stands for one quote; text after the closing quote is added to
// the field; a quote inside an unquoted field is an ordinary character; a quoted
// field still open at the end of the text ends there.
class CsvScanner {
 public:
  explicit CsvScanner(std::span<char> text) : p_(text.data()), end_(text.data() + text.size()) {}

  // The next row; false at the end of the text. An empty line gives a row
  // without fields.
  bool next_row(std::vector<std::string_view>& fields);

  // After the last row: whether the text ended inside an open quoted field.
  bool ended_in_open_quote() const { return open_quote_at_end_; }

 private:
  // Plain fields of the current row for as long as they are easy to find:
  // true at the row's end, false at a field left to the two below.
  bool take_plain_fields(std::vector<std::string_view>& fields);
  std::string_view quoted_field();
  std::string_view plain_field();

  char* p_;
  char* end_;
  bool open_quote_at_end_ = false;
};

}  // namespace kaldo
