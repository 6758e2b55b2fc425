// The year calendar's grade of a day: the worst of what happened in it.
#include "history/day_grade.h"

#include <gtest/gtest.h>

#include "history_days.h"

namespace kaldo::testing {
namespace {

using std::chrono::hours;
using std::chrono::seconds;

const LocalDate DAY = date(2026, 5, 5);
const LocalTime MIDNIGHT = make_local(2026, 5, 5);

TEST(DayGrade, IsTheWorstOfTheDay) {
  const auto whole_day = [] {
    auto rows = rows_every(MIDNIGHT, MIDNIGHT + std::chrono::days{1}, seconds(60));
    for (Row& r : rows) {
      r.values[7].reset();  // a probe never in use
      r.status[7] = ProbeStatus::missing;
    }
    return rows;
  };
  const double tomorrow = to_epoch_seconds(MIDNIGHT + std::chrono::days{1});
  const struct {
    const char* what;
    void (*change)(std::vector<Row>&);
    double now;
    DayGrade grade;
  } cases[] = {
      {"read all day", [](std::vector<Row>&) {}, tomorrow, DayGrade::clean},
      {"an outage of ten minutes",
       [](std::vector<Row>& r) { r.erase(r.begin() + 100, r.begin() + 110); }, tomorrow,
       DayGrade::gaps},
      {"one missed poll is no gap", [](std::vector<Row>& r) { r.erase(r.begin() + 100); }, tomorrow,
       DayGrade::clean},
      {"today, read until now", [](std::vector<Row>& r) { r.resize(600); },
       to_epoch_seconds(MIDNIGHT + hours{10}), DayGrade::clean},
      {"a probe in use gone for a minute",
       [](std::vector<Row>& r) {
         r[30].values[2].reset();
         r[30].status[2] = ProbeStatus::missing;
       },
       tomorrow, DayGrade::missing_probe},
      {"an alarm beats everything",
       [](std::vector<Row>& r) {
         r[30].status[2] = ProbeStatus::missing;
         r[500].status[4] = ProbeStatus::alarm_low;
         r.erase(r.begin() + 700, r.begin() + 800);
       },
       tomorrow, DayGrade::alarm},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<Row> rows = whole_day();
    c.change(rows);
    std::vector<Sample> samples;
    for (const Row& r : rows) samples.push_back(sample_of_row(r));
    DaySummary summary = summarize_day(DAY, samples);
    summary.findings.readable = true;  // as a file read whole gives
    EXPECT_EQ(grade_day(summary, c.now), c.grade);
  }
}

TEST(DayGrade, AFileThatCouldNotBeReadWhollyHasGaps) {
  const auto rows = rows_every(MIDNIGHT, MIDNIGHT + std::chrono::days{1}, seconds(60));
  std::vector<Sample> samples;
  for (const Row& r : rows) samples.push_back(sample_of_row(r));
  DaySummary s = summarize_day(DAY, samples);
  s.findings.readable = true;
  const double tomorrow = to_epoch_seconds(MIDNIGHT + std::chrono::days{1});
  EXPECT_EQ(grade_day(s, tomorrow), DayGrade::clean);
  s.findings.unreadable_rows = 1;
  EXPECT_EQ(grade_day(s, tomorrow), DayGrade::gaps);
  EXPECT_EQ(grade_day(summarize_day(DAY, {}), tomorrow), DayGrade::gaps);
}

}  // namespace
}  // namespace kaldo::testing
