// Each poll the simulated instrument answered, against its own row in the
// logger's day files: the same readings, taken within moments of the answer.
// Totals alone would let one lost and one doubled row pass.
#pragma once

#include <string>
#include <vector>

namespace kaldo::e2e {

// A file's name (for the report) and its whole content.
struct DayText {
  std::string name;
  std::string text;
};

struct RowCheck {
  long answered = 0;    // lines of the answer log
  long rows = 0;        // data rows of the day files (headers aside)
  long matched = 0;     // answered polls with their row
  long missing = 0;     // answered polls without one
  long duplicated = 0;  // rows that repeat an earlier row exactly
  long torn = 0;        // lines that are no whole row: fields missing, no row end, no time
  long unexpected = 0;  // whole rows that answer no poll
  std::vector<std::string> problems;  // the first few, in words

  bool sound() const { return missing == 0 && duplicated == 0 && torn == 0 && unexpected == 0; }
};

// `answer_log` as kaldo8_sim --answer-log writes it; `days` the data files in
// date order. A row answers a poll when its 24 probe cells (temperature,
// present, valid of S1 to S8) are the logged ones and its time is at most one
// second before and three after the logged time (whole seconds in the row).
RowCheck check_rows(const std::string& answer_log, const std::vector<DayText>& days);

// The figures, one "name value" per line, then the problems.
std::string describe(const RowCheck& check);

}  // namespace kaldo::e2e
