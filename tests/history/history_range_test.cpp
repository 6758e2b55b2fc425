// A range of days read back as one list, with its alarm rows and notes.
#include "history/history_range.h"

#include <gtest/gtest.h>

#include <map>

#include "history_days.h"
#include "storage/day_columns.h"

namespace kaldo::testing {
namespace {

using File = HistoryNote::File;
using Kind = HistoryNote::Kind;

TEST(DayRangeTest, HoldsOneToSevenConsecutiveDays) {
  const DayRange week = DayRange::from(date(2026, 2, 26), 7);
  EXPECT_EQ(week.last, date(2026, 3, 4));
  EXPECT_EQ(week.days(), 7);
  EXPECT_TRUE(week.valid());
  EXPECT_EQ(week.dates().size(), 7u);
  EXPECT_EQ(week.dates()[3], date(2026, 3, 1));
  EXPECT_EQ(week.start(), make_local(2026, 2, 26));
  EXPECT_EQ(week.end(), make_local(2026, 3, 5));
  EXPECT_EQ(DayRange::from(date(2026, 2, 26), 30).days(), MAX_HISTORY_DAYS);
  EXPECT_EQ(DayRange::from(date(2026, 2, 26), 0).days(), 1);
  EXPECT_FALSE((DayRange{date(2026, 3, 1), date(2026, 3, 8)}.valid()));
  EXPECT_FALSE((DayRange{date(2026, 3, 2), date(2026, 3, 1)}.valid()));
  EXPECT_TRUE((DayRange{date(2026, 3, 2), date(2026, 3, 2)}.dates().size() == 1));
}

class HistoryRangeTest : public HistoryDays {
 protected:
  HistoryData load(LocalDate first, int days, int max_rows = 50000) const {
    return load_history(dir_.path(), "KALDO8", DayRange::from(first, days), max_rows);
  }
};

TEST_F(HistoryRangeTest, DaysFollowEachOtherAndAMissingDayIsSimplyAbsent) {
  write({flat_row(make_local(2026, 3, 2, 23, 59, 55), 1.0),
         flat_row(make_local(2026, 3, 3, 0), 2.0),
         flat_row(make_local(2026, 3, 3, 23, 59, 55), 3.0),
         flat_row(make_local(2026, 3, 5, 0), 5.0), flat_row(make_local(2026, 3, 5, 12), 6.0)});
  write_alarm(make_local(2026, 3, 3, 0), 0, "ALARM_GORNY", 2.0, 1.5, "a");
  write_alarm(make_local(2026, 3, 5, 12), 0, "ALARM_USTAPIL", std::nullopt, std::nullopt, "b");

  const HistoryData data = load(date(2026, 3, 3), 3);
  std::vector<double> values;
  for (const Sample& s : data.samples) values.push_back(*s.temperature_at(0));
  EXPECT_EQ(values, (std::vector<double>{2.0, 3.0, 5.0, 6.0}));  // not 3/2's row
  EXPECT_EQ(data.days_with_data, 2);
  ASSERT_EQ(data.alarms.size(), 2u);
  EXPECT_EQ(data.alarms[0].kind, "ALARM_GORNY");
  EXPECT_EQ(data.alarms[1].time, make_local(2026, 3, 5, 12));
  EXPECT_EQ(data.notes,
            (std::vector<HistoryNote>{{date(2026, 3, 4), File::data, Kind::no_file, 0}}));
}

TEST_F(HistoryRangeTest, ADayFileWithoutItsAlarmFileIsShownWithANote) {
  write({flat_row(make_local(2026, 3, 3, 9), 2.0)});
  std::filesystem::remove(alarm_file(date(2026, 3, 3)));
  const HistoryData data = load(date(2026, 3, 3), 1);
  EXPECT_EQ(data.samples.size(), 1u);
  EXPECT_TRUE(data.alarms.empty());
  EXPECT_EQ(data.notes,
            (std::vector<HistoryNote>{{date(2026, 3, 3), File::alarms, Kind::no_file, 0}}));
}

// Each case spoils the data file of 3 March (two good rows written by the
// storage first) and names what is left and what the notes say.
TEST_F(HistoryRangeTest, DamagedAndForeignDataFilesAreReadAsFarAsTheyGo) {
  const LocalDate day = date(2026, 3, 3);
  const std::string header = "\xEF\xBB\xBF" + [] {
    std::string h;
    for (const auto& name : data_file_columns()) h += (h.empty() ? "" : ";") + name;
    return h + "\n";
  }();
  struct Case {
    const char* what;
    std::string appended;              // after the two good rows
    std::optional<std::string> whole;  // instead of the storage's file
    std::size_t samples;
    std::vector<HistoryNote> notes;
  };
  const Case cases[] = {
      {"torn row, then rows go on",
       "2026-03-03;10:00:01;KALDO8;/dev/tt\n2026-03-03;10:00:02" + std::string(";KALDO8;p") +
           std::string(32, ';') + "\n",
       {},
       3,
       {{day, File::data, Kind::rows_skipped, 1}}},
      {"row not UTF-8 and a row without a time",
       "2026-03-03;10:00:01;KALDO8;\xff\xfe" + std::string(33, ';') + "\nnonsense\n",
       {},
       2,
       {{day, File::data, Kind::rows_skipped, 2}}},
      {"rows of another date",
       "2026-03-04;10:00:01;KALDO8;p" + std::string(32, ';') + "\n",
       {},
       2,
       {{day, File::data, Kind::other_dates, 1}}},
      {"another version's columns",
       {},
       std::string("Czas;Data;S1_C;S1_Status;Wilgotnosc\n"
                   "10:00:00;2026-03-03;4,5;OK;55\n"
                   "10:00:05;2026-03-03;4,6;ALARM GÓRNY;56\n"),
       2,
       {{day, File::data, Kind::other_version, 0}}},
      {"empty file", {}, std::string(), 0, {{day, File::data, Kind::unreadable, 0}}},
      {"a field too long to be a reading",
       {},
       header + std::string(200000, '9') + "\n",
       0,
       {{day, File::data, Kind::unreadable, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(dir_.path());
    std::filesystem::create_directories(dir_.path());
    if (c.whole) {
      // The alarm file first: the storage would give an empty data file its header.
      write_alarm(make_local(2026, 3, 3, 1), 0, "ALARM_GORNY", 1.0, 0.5, "a");
      write_bytes(data_file(day), *c.whole);
    } else {
      write({flat_row(make_local(2026, 3, 3, 9), 2.0),
             flat_row(make_local(2026, 3, 3, 9, 0, 5), 2.0)});
      write_bytes(data_file(day), read_bytes(data_file(day)) + c.appended);
    }
    const std::string before = read_bytes(data_file(day));
    const HistoryData data = load(day, 1);
    EXPECT_EQ(data.samples.size(), c.samples);
    EXPECT_EQ(data.notes, c.notes);
    EXPECT_EQ(read_bytes(data_file(day)), before);  // the view only reads
  }
}

TEST_F(HistoryRangeTest, AnotherVersionsRowsKeepWhatItsColumnsHold) {
  write_bytes(data_file(date(2026, 3, 3)),
              "Czas;Data;S1_C;S1_Status\n10:00:00;2026-03-03;4,5;OK\n10:00:05;2026-03-03;;"
              "ALARM GÓRNY\n");
  const HistoryData data = load(date(2026, 3, 3), 1);
  ASSERT_EQ(data.samples.size(), 2u);
  EXPECT_EQ(data.samples[0].temperature_at(0), 4.5);
  EXPECT_EQ(data.samples[1].status_at(0), ProbeStatus::alarm_high);
  EXPECT_EQ(data.samples[1].status_at(1), ProbeStatus::none);
}

TEST_F(HistoryRangeTest, DamagedAlarmFilesGiveNotesBesideTheData) {
  write({flat_row(make_local(2026, 3, 3, 9), 2.0), flat_row(make_local(2026, 3, 4, 9), 2.0),
         flat_row(make_local(2026, 3, 5, 9), 2.0)});
  write_alarm(make_local(2026, 3, 3, 9), 0, "ALARM_GORNY", 2.0, 1.5, "a");
  write_bytes(alarm_file(date(2026, 3, 3)),
              read_bytes(alarm_file(date(2026, 3, 3))) + "??\n2026-03-02;01:00:00;S1;X;;;c\n");
  write_bytes(alarm_file(date(2026, 3, 4)), "Data;Czas;Typ\n2026-03-04;09:00:00;NOWY_TYP\n");
  std::filesystem::remove(alarm_file(date(2026, 3, 5)));
  std::filesystem::create_directory(alarm_file(date(2026, 3, 5)));

  const HistoryData data = load(date(2026, 3, 3), 3, 50000);
  EXPECT_EQ(data.samples.size(), 3u);
  ASSERT_EQ(data.alarms.size(), 2u);
  EXPECT_EQ(data.alarms[1].kind, "NOWY_TYP");
  EXPECT_EQ(data.notes, (std::vector<HistoryNote>{
                            {date(2026, 3, 3), File::alarms, Kind::rows_skipped, 1},
                            {date(2026, 3, 3), File::alarms, Kind::other_dates, 1},
                            {date(2026, 3, 4), File::alarms, Kind::other_version, 0},
                            {date(2026, 3, 5), File::alarms, Kind::unreadable, 0},
                        }));
}

TEST_F(HistoryRangeTest, ARowLimitIsNamed) {
  write({flat_row(make_local(2026, 3, 3, 9), 2.0), flat_row(make_local(2026, 3, 3, 9, 0, 5), 2.0),
         flat_row(make_local(2026, 3, 3, 9, 0, 10), 2.0)});
  const HistoryData data = load(date(2026, 3, 3), 1, 2);
  EXPECT_EQ(data.samples.size(), 2u);
  EXPECT_EQ(data.notes,
            (std::vector<HistoryNote>{{date(2026, 3, 3), File::data, Kind::row_limit, 2}}));
}

TEST(HistoryNoteTest, EveryNoteHasItsOwnText) {
  std::map<std::string_view, int> keys;
  for (const File file : {File::data, File::alarms}) {
    for (const Kind kind : {Kind::no_file, Kind::unreadable, Kind::other_version,
                            Kind::rows_skipped, Kind::row_limit, Kind::other_dates}) {
      const std::string_view key = HistoryNote{{}, file, kind, 0}.catalogue_key();
      EXPECT_TRUE(key.starts_with("history_note_")) << key;
      ++keys[key];
    }
  }
  EXPECT_EQ(keys.size(), 12u);
}

}  // namespace
}  // namespace kaldo::testing
