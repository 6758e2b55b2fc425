/*
 * Checks how load_day_samples turns the text of a day's CSV file into samples: which rows it
 * keeps, which it skips, how it reads each cell and where it stops. Small builders come in pairs,
 * one making a row's text and the other the string that row must show as. load_shown ties them
 * together by writing the bytes to a temporary file, loading it and turning each sample back into
 * text, while tests that need an exact number or flag call the loader directly. Which header a
 * test picks matters: under H a row may lack fields, under OWN a row with fewer fields than the
 * header is dropped.
 */
#include "storage/day_reader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "common/decimal_text.h"
#include "storage_test_util.h"
#include "test_env.h"

namespace kaldo {
namespace {

using test::BOM;
using test::DATA_HEADER;
using test::show;
using testing::TempDir;
using testing::write_bytes;

// Returns one string per loaded sample, in the order the loader gave them, so a comparison with a
// list covers count, order and content at once. The form is time|model|port, then
// |Sn=temperature/present/valid/status for a probe that has something to show; a row with just a
// date and a time ends in "||".
std::vector<std::string> load_shown(const std::string& bytes, int max_rows = 50000) {
  TempDir tmp;
  write_bytes(tmp / "day.csv", bytes);
  std::vector<std::string> out;
  for (const auto& s : load_day_samples(tmp / "day.csv", max_rows)) {
    // Whatever the file, all eight probes are reported and the time has
    // whole seconds.
    EXPECT_EQ(s.readings.count(), 8u);
    EXPECT_EQ(std::chrono::floor<std::chrono::seconds>(s.timestamp), s.timestamp);
    out.push_back(show(s));
  }
  return out;
}

// H, ROW and SHOWN belong together: ROW fills H's eight columns, and SHOWN is what it must read
// as, with the decimal comma of 23,5 turned into a point. A change to one needs the same change in
// the others.
const std::string H = "Data;Czas;Model;Port;S1_C;S1_Present;S1_Valid;S1_Status\n";
const std::string ROW = "2026-01-31;12:00:00;K;P;23,5;1;1;OK\n";
const std::string SHOWN = "2026-01-31 12:00:00|K|P|S1=23.5/1/1/OK";

// Takes 0 to 9, since the second is appended to a fixed "12:00:0"; 12 would give 12:00:012. The
// second is also the S1 temperature, so at(2) reads 2 degrees at 12:00:02 and a lost or swapped
// row shows up in both places.
std::string at(int second) {
  return "2026-01-31;12:00:0" + std::to_string(second) + ";K;P;" + std::to_string(second) +
         ";1;1;OK\n";
}
std::string shown_at(int second) {
  return "2026-01-31 12:00:0" + std::to_string(second) + "|K|P|S1=" + std::to_string(second) +
         "/1/1/OK";
}

// A whole row as this program writes it under its own header: S1 reads
// `second` degrees, the other probes are missing.
std::string full_at(int second) {
  // The same digit serves as the last digit of the time and as the S1 temperature, so `second`
  // must stay within 0 to 9.
  const std::string n = std::to_string(second);
  std::string row = "2026-01-31;12:00:0" + n + ";KALDO8;COM3;" + n + ";1;1;OK";
  // Starts at 1 because S1 is already written. Each missing probe adds its four fields, the first
  // of them empty, and without them the row would be shorter than the header and be skipped.
  for (int p = 1; p < MAX_PROBES; ++p) row += ";;0;0;BRAK SONDY";
  return row + "\n";
}
std::string full_shown(int second) {
  const std::string n = std::to_string(second);
  std::string out = "2026-01-31 12:00:0" + n + "|KALDO8|COM3|S1=" + n + "/1/1/OK";
  // Counts from 2 because p is printed as the probe's number here, while full_at counts probes
  // from zero; both add MAX_PROBES - 1 of them. The "-" stands for a temperature that is not
  // there.
  for (int p = 2; p <= MAX_PROBES; ++p) out += "|S" + std::to_string(p) + "=-/0/0/BRAK SONDY";
  return out;
}

// DATA_HEADER brings its own row end, so rows can be appended to OWN directly.
const std::string OWN = BOM + DATA_HEADER;
// The first two probes' columns only, as another program might write.
const std::string TWO_PROBES =
    "Data;Czas;Model;Port;S1_C;S1_Present;S1_Valid;S1_Status;S2_C;S2_Present;S2_Valid;S2_Status\n";
// The first row stops after S2_Present, 10 fields of the 12 in TWO_PROBES, and the second has
// nothing but its date and time. The same text is read under both headers: TWO_PROBES keeps both
// rows with the lacking cells empty or 0, OWN keeps neither.
const std::string SHORT_ROWS = "2026-01-31;12:00:00;K;P;1;1;1;OK;2;1\n2026-01-31;12:00:01\n";

// One file and the rows it must give; an empty `expected` means that nothing is read. max_rows
// stands last so that cases without a limit of their own can leave it out.
struct FileCase {
  const char* name;
  std::string bytes;
  std::vector<std::string> expected;
  int max_rows = 50000;
};

TEST(DayReader, FileCases) {
  // Cases with a limit show what counts toward it. In "unreadable rows count" the limit is 3 and
  // the row at 25:00:00 uses up the second place, so at(0) and at(2) come back and at(3) is never
  // reached. Empty lines use up no place: with a limit of 2, at(0) and at(1) both come back
  // despite the blank lines around them. In "quoted header names" the second name unescapes to
  // Cz"as, which is not Czas, so the time comes from the third column.
  const FileCase cases[] = {
      {"empty file", "", {}},
      {"mark and header only", BOM + DATA_HEADER, {}},
      {"mark, header, row", BOM + H + ROW, {SHOWN}},
      {"no mark", H + ROW, {SHOWN}},
      {"no final row end", H + ROW.substr(0, ROW.size() - 1), {SHOWN}},
      {"CR LF row ends",
       "Data;Czas;S1_C\r\n2026-01-31;12:00:00;1\r\n2026-01-31;12:00:01;2\r\n",
       {"2026-01-31 12:00:00|||S1=1/0/0/", "2026-01-31 12:00:01|||S1=2/0/0/"}},
      {"CR row ends",
       "Data;Czas;S1_C\r2026-01-31;12:00:00;1\r2026-01-31;12:00:01;2",
       {"2026-01-31 12:00:00|||S1=1/0/0/", "2026-01-31 12:00:01|||S1=2/0/0/"}},
      {"empty lines neither read nor counted",
       H + "\n" + at(0) + "\r\n\r\n\r" + at(1) + "\n\n" + at(2),
       {shown_at(0), shown_at(1)},
       2},
      {"unreadable rows count",
       H + at(0) + "2026-01-31;25:00:00;K;P;1;1;1;OK\n" + at(2) + at(3),
       {shown_at(0), shown_at(2)},
       3},
      {"limit zero", H + ROW, {}, 0},
      {"quoted separators and doubled quotes",
       H + "2026-01-31;12:00:00;\"KAL;DO \"\"8\"\"\";\"\";23,5;1;1;OK\n",
       {"2026-01-31 12:00:00|KAL;DO \"8\"||S1=23.5/1/1/OK"}},
      {"quoted line breaks kept",
       H + "2026-01-31;12:00:00;\"a\nb\";\"c\r\nd\re\"\n",
       {"2026-01-31 12:00:00|a\nb|c\r\nd\re"}},
      {"quote inside an unquoted field",
       H + "2026-01-31;12:00:00;KAL\"DO;P\"\n",
       {"2026-01-31 12:00:00|KAL\"DO|P\""}},
      {"text after the closing quote",
       H + "2026-01-31;12:00:00;\"KAL\"DO\"8;\"P\" x\n",
       {"2026-01-31 12:00:00|KALDO\"8|P x"}},
      {"quote open at the end",
       H + "2026-01-31;12:00:00;\"KAL;DO\n" + at(1),
       {"2026-01-31 12:00:00|KAL;DO\n" + at(1) + "|"}},
      {"quoted header names",
       "\"Data\";\"Cz\"\"as\";\"Czas\"\n2026-01-31;x;12:00:00\n",
       {"2026-01-31 12:00:00||"}},
      {"no Data column", "Datum;Czas\n2026-01-31;12:00:00\n", {}},
      {"no Czas column", "Data;Zeit\n2026-01-31;12:00:00\n", {}},
      {"header only after an empty first line", "\nData;Czas\n2026-01-31;12:00:00\n", {}},
      {"short rows under another header",
       TWO_PROBES + SHORT_ROWS,
       {"2026-01-31 12:00:00|K|P|S1=1/1/1/OK|S2=2/1/0/", "2026-01-31 12:00:01||"}},
      // This program writes every field of every row: a shorter row under its
      // header is what a crash left of one, and the writer's next row starts
      // on a line of its own after it.
      {"short rows under our header", OWN + SHORT_ROWS, {}},
      {"whole rows under our header",
       OWN + full_at(0) + full_at(1),
       {full_shown(0), full_shown(1)}},
      {"fragment skipped and counted",
       OWN + full_at(0) + "2026-01-31;11:59:55;KAL\n" + full_at(1) + full_at(2),
       {full_shown(0), full_shown(1)},
       3},
      {"fragment one field short",
       OWN + full_at(0).substr(0, full_at(0).rfind(';')) + "\n" + full_at(1),
       {full_shown(1)}},
      {"a field more than the header",
       OWN + full_at(0).insert(full_at(0).size() - 1, ";x"),
       {full_shown(0)}},
      {"last line a fragment without a row end",
       OWN + full_at(0) + full_at(1) + "2026-01-31;12:00:02;KALDO8;COM3;2",
       {full_shown(0), full_shown(1)}},
      {"row without a time", H + "2026-01-31\n" + ROW, {SHOWN}},
      {"extra fields ignored",
       "Data;Czas;S1_C\n2026-01-31;12:00:00;1;2;3;4\n",
       {"2026-01-31 12:00:00|||S1=1/0/0/"}},
      {"the later of two equal names wins",
       "Data;Czas;S1_C;S1_C\n2026-01-31;12:00:00;1;2\n"
       "2026-01-31;12:00:01;1\n",
       {"2026-01-31 12:00:00|||S1=2/0/0/", "2026-01-31 12:00:01||"}},
      {"other dates kept in file order",
       H + "2026-02-01;00:00:00;K;P\n2026-01-30;23:59:59;K;P\n",
       {"2026-02-01 00:00:00|K|P", "2026-01-30 23:59:59|K|P"}},
      {"status as it stands",
       H + "2026-01-31;12:00:00;K;P;;0;0; BŁĄD ODCZYTU \n",
       {"2026-01-31 12:00:00|K|P|S1=-/0/0/ BŁĄD ODCZYTU "}},
      {"a mark later in the file is text", H + BOM + ROW, {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(load_shown(c.bytes, c.max_rows), c.expected) << c.name;
  }
}

// The year needs four digits, while month, day, hour, minute and second may have one or two. White
// space is accepted between date and time, but not before the date or after the time. A date
// missing from the calendar, such as 2026-02-29, loses its row instead of rolling over to March.
TEST(DayReader, TimestampForms) {
  const struct {
    const char* date;
    const char* time;
    const char* shown;  // nullptr: the row is skipped
  } cases[] = {
      {"2026-01-31", "12:00:00", "2026-01-31 12:00:00"},
      {"2026-1-5", "1:2:3", "2026-01-05 01:02:03"},
      {"2024-02-29", "23:59:59", "2024-02-29 23:59:59"},
      {"0001-01-01", "00:00:00", "0001-01-01 00:00:00"},
      {"2026-01-31 ", "\t12:00:00", "2026-01-31 12:00:00"},  // white space joins them
      {"2026-01-31", "25:00:00", nullptr},
      {"2026-01-31", "24:00:00", nullptr},
      {"2026-01-31", "12:60:00", nullptr},
      {"2026-01-31", "12:00:60", nullptr},
      {"2026-02-30", "12:00:00", nullptr},
      {"2026-02-29", "12:00:00", nullptr},
      {"2026-13-01", "12:00:00", nullptr},
      {"2026-00-10", "12:00:00", nullptr},
      {"2026-01-00", "12:00:00", nullptr},
      {"0000-01-01", "12:00:00", nullptr},
      {"26-01-31", "12:00:00", nullptr},
      {"20260-01-31", "12:00:00", nullptr},
      {" 2026-01-31", "12:00:00", nullptr},
      {"2026-01-31", "12:00:00 ", nullptr},
      {"2026-01-31", "12:00", nullptr},
      {"2026-01-31", "12:00:00.5", nullptr},
      {"2026-01-31", "12:000:00", nullptr},
      {"2026-01-31", "+1:00:00", nullptr},
      {"2026/01/31", "12:00:00", nullptr},
      {"", "12:00:00", nullptr},
      {"2026-01-31", "", nullptr},
  };
  // Alone, and after a row of the same day: a date read once is not read
  // again, and the time after it still is in full.
  const std::string first = "2026-01-31;09:30:00\n";
  for (const auto& c : cases) {
    const std::string row = std::string(c.date) + ";" + c.time + "\n";
    std::vector<std::string> expected;
    // The header has no model, port or probe columns, so the time is followed by two empty parts.
    if (c.shown) expected.push_back(std::string(c.shown) + "||");
    EXPECT_EQ(load_shown("Data;Czas\n" + row), expected) << c.date << "|" << c.time;
    // The row at 09:30:00 must come back whatever follows it. For a skipped case it is then the
    // sole expected row: 25:00:00 after it has the very same date text and must still be refused.
    expected.insert(expected.begin(), "2026-01-31 09:30:00||");
    EXPECT_EQ(load_shown("Data;Czas\n" + first + row), expected)
        << "after a row: " << c.date << "|" << c.time;
  }
}

// An unreadable cell costs its own value and not the row: each file must still give one sample,
// with no temperature or with the flag off. A comma and a point both work as the decimal sign, but
// not together, and a number too large for a double, such as 1e400, counts as no temperature.
TEST(DayReader, TemperatureAndFlagCells) {
  const struct {
    const char* cell;
    std::optional<double> temperature;
  } temperatures[] = {
      {"23,45", 23.45},
      {" 23,5 ", 23.5},
      {"23.5", 23.5},
      {"-0,25", -0.25},
      {"\t7\t", 7.0},
      {"+4,5", 4.5},
      {".5", 0.5},
      {"5,", 5.0},
      {"1e3", 1000.0},
      {"1,5E-1", 0.15},
      {"-0,00", -0.0},
      {"", std::nullopt},
      {"  ", std::nullopt},
      {"abc", std::nullopt},
      {"1,5,0", std::nullopt},
      {"1.5,0", std::nullopt},
      {"1 000", std::nullopt},
      {"--1", std::nullopt},
      {"+-1", std::nullopt},
      {"e5", std::nullopt},
      {"1e", std::nullopt},
      {",", std::nullopt},
      {"0x10", std::nullopt},
      {"inf", std::nullopt},
      {"-infinity", std::nullopt},
      {"nan", std::nullopt},
      {"1e400", std::nullopt},
      {"1_000", std::nullopt},
  };
  TempDir tmp;
  for (const auto& c : temperatures) {
    write_bytes(tmp / "t.csv", "Data;Czas;S3_C\n2026-01-31;12:00:00;" + std::string(c.cell) + "\n");
    const auto samples = load_day_samples(tmp / "t.csv");
    ASSERT_EQ(samples.size(), 1u) << c.cell;
    // Probes are indexed from zero, so column S3_C is read at index 2.
    EXPECT_EQ(samples[0].temperature_at(2), c.temperature) << c.cell;
    if (c.temperature) {
      // -0.0 and 0.0 compare equal, so the check above cannot tell "-0,00" from "0,00"; the sign
      // has to be compared on its own.
      EXPECT_EQ(std::signbit(*samples[0].temperature_at(2)), std::signbit(*c.temperature))
          << c.cell;
    }
  }

  // A flag is on for exactly "1". Unlike a temperature, it gets no trimming and no reading as a
  // number, so " 1" and "01" are off.
  const struct {
    const char* cell;
    bool flag;
  } flags[] = {{"1", true}, {" 1", false}, {"1 ", false}, {"true", false},
               {"", false}, {"01", false}, {"0", false}};
  for (const auto& c : flags) {
    write_bytes(tmp / "f.csv", "Data;Czas;S8_Present;S8_Valid\n2026-01-31;12:00:00;" +
                                   std::string(c.cell) + ";" + c.cell + "\n");
    const auto samples = load_day_samples(tmp / "f.csv");
    ASSERT_EQ(samples.size(), 1u) << c.cell;
    EXPECT_EQ(samples[0].present_at(7), c.flag) << c.cell;
    EXPECT_EQ(samples[0].valid_at(7), c.flag) << c.cell;
  }
}

// A day repeats its temperature texts over and over; each row reads exactly
// what its own text says, however alike the texts are, and the plain ones as
// the full decimal reading does.
TEST(DayReader, RecurringTemperatureTextsReadAsTheirOwn) {
  // The texts are chosen to be easily confused: they differ by one character, by length, by a
  // space or by the decimal sign, and some of them have no value at all. A reader that took one
  // for another would give a wrong number here.
  const std::vector<std::string> cells{
      "1,5",  "1,50", "1,59", "1,500",   "01,5",    "1.5",        " 1,5",      "1,5 ",  "-1,5",
      "15",   "25",   "1,05", "1,5e0",   "5,1",     "23,45",      "-0,00",     "-0,01", "0,00",
      "0",    "",     "abc",  "1e400",   "inf",     ",",          "7",         "70",    "0,7",
      "7,0 ", "\t7",  "1e3",  "-123,45", "-123,46", "1234567,89", "12345,6789"};
  // Builds a row for DATA_HEADER, so it needs one temperature per probe; fewer would make the row
  // short and have it skipped. The time runs on from 12:00:00, so row 4999 gets 13:23:19, and it
  // stays within the day for seconds below 43200.
  const auto row_at = [](int second, const std::vector<std::string>& temperatures) {
    char time[16];
    std::snprintf(time, sizeof time, "%02d:%02d:%02d", 12 + second / 3600, second / 60 % 60,
                  second % 60);
    std::string row = std::string("2026-01-31;") + time + ";K;P";
    for (const auto& t : temperatures) row += ";" + t + ";1;1;OK";
    return row + "\n";
  };
  TempDir tmp;
  // Each text on its own, in a file of one row.
  std::vector<std::optional<double>> alone;
  // These answers are the yardstick for the mixed file below. Each comes from a file that holds no
  // other temperature text, so no neighbour can have influenced it.
  for (const auto& cell : cells) {
    write_bytes(tmp / "one.csv", DATA_HEADER + row_at(0, std::vector<std::string>(8, cell)));
    const auto samples = load_day_samples(tmp / "one.csv");
    ASSERT_EQ(samples.size(), 1u) << cell;
    alone.push_back(samples[0].temperature_at(0));
  }
  // All of them, again and again, in every probe's column.
  std::string text = OWN;
  // There are 34 texts, and 5 shares no factor with 34, so each probe's column goes through all of
  // them in 34 rows and meets each at least 17 times in 600. The step of 3 per probe puts
  // different texts side by side: row 0 takes texts 0, 3, 6 and on to 21.
  for (int row = 0; row < 600; ++row) {
    std::vector<std::string> temperatures;
    for (int p = 0; p < MAX_PROBES; ++p)
      temperatures.push_back(cells[(row * 5 + p * 3) % cells.size()]);
    text += row_at(row, temperatures);
  }
  write_bytes(tmp / "day.csv", text);
  const auto samples = load_day_samples(tmp / "day.csv");
  ASSERT_EQ(samples.size(), 600u);
  for (std::size_t row = 0; row < samples.size(); ++row) {
    for (std::size_t p = 0; p < static_cast<std::size_t>(MAX_PROBES); ++p) {
      // Must be the same formula as the one that filled the rows, or values are compared with the
      // wrong text.
      const std::size_t cell = (row * 5 + p * 3) % cells.size();
      const auto got = samples[row].temperature_at(p);
      ASSERT_EQ(got, alone[cell]) << "row " << row << ", \"" << cells[cell] << "\"";
      if (got) {
        ASSERT_EQ(std::signbit(*got), std::signbit(*alone[cell])) << cells[cell];
      }
    }
  }

  // A day of every hundredth from -100 to 100 degrees, each twice, read as
  // the full decimal reading reads each text.
  std::vector<std::string> hundredths;
  // Adding 100 gives at least three digits, so the last two are the hundredths with their leading
  // zero: -5 gives 105, then "05", and the text "-0,05". The sign is written separately because 5
  // / 100 is 0 and a zero carries no minus.
  for (int h = -10000; h <= 10000; ++h) {
    const std::string digits = std::to_string(std::abs(h) + 100);  // "100" for 0,00
    hundredths.push_back((h < 0 ? "-" : "") + std::to_string(std::abs(h) / 100) + "," +
                         digits.substr(digits.size() - 2));
  }
  text = OWN;
  // The whole list goes in twice, so that each text comes back after 20000 others. With eight
  // probes to a row, 20001 texts leave one over, so the second time each stands one column further
  // on.
  std::vector<std::string> order;
  for (int pass = 0; pass < 2; ++pass)
    order.insert(order.end(), hundredths.begin(), hundredths.end());
  // Takes full rows only. Of the 40002 texts the last two do not fill a row and are left out,
  // which gives 5000 rows, well below the loader's default limit.
  for (std::size_t at = 0; at + MAX_PROBES <= order.size(); at += MAX_PROBES)
    text += row_at(static_cast<int>(at / MAX_PROBES),
                   {order.begin() + static_cast<long>(at),
                    order.begin() + static_cast<long>(at) + MAX_PROBES});
  write_bytes(tmp / "many.csv", text);
  const auto many = load_day_samples(tmp / "many.csv");
  ASSERT_EQ(many.size(), order.size() / MAX_PROBES);
  // Finds the text's place again from its index: text 17 is probe 1 of row 2, both from zero. No
  // sign check is needed, as zero is written here without a minus.
  for (std::size_t i = 0; i < many.size() * MAX_PROBES; ++i) {
    ASSERT_EQ(many[i / MAX_PROBES].temperature_at(i % MAX_PROBES),
              parse_decimal(order[i], {.decimal_comma = true}))
        << order[i];
  }
}

TEST(DayReader, MissingOrUnreadableFileGivesNothing) {
  TempDir tmp;
  // The failure must come out as an empty list; an exception would fail the test as well.
  EXPECT_TRUE(load_day_samples(tmp / "none.csv").empty());
  EXPECT_TRUE(load_day_samples(tmp.path()).empty());  // a folder cannot be read as a file
}

// No limit is passed, so this tests the loader's own default.
TEST(DayReader, ReadsAtMostTheFirstFiftyThousandRows) {
  std::string text = BOM + DATA_HEADER;
  // One row a second from midnight: 60000 seconds end at 16:39:59, so the date stays the same
  // throughout. The last row to be read is i = 49999, at 13:53:19, and 49999 % 100 gives its
  // 99,25.
  for (int i = 0; i < 60000; ++i) {
    const auto t = make_local(2026, 1, 31) + std::chrono::seconds(i);
    text += format_date(local_date(t)) + ";" + format_time(t) + ";KALDO8;COM3;" +
            std::to_string(i % 100) + ",25;1;1;OK";
    for (int p = 1; p < MAX_PROBES; ++p) text += ";;0;0;BRAK SONDY";
    text += "\n";
  }
  TempDir tmp;
  write_bytes(tmp / "big.csv", text);
  const auto samples = load_day_samples(tmp / "big.csv");
  ASSERT_EQ(samples.size(), 50000u);
  EXPECT_EQ(samples.front().timestamp, make_local(2026, 1, 31));
  EXPECT_EQ(samples.back().timestamp, make_local(2026, 1, 31) + std::chrono::seconds(49999));
  EXPECT_EQ(samples.back().temperature_at(0), 99.25);
}

// A row that is not UTF-8 is skipped like any unreadable row; the rows
// before and after it still read.
TEST(DayReader, RowThatIsNotUtf8IsSkipped) {
  // The header is H and not the program's own, so the four-field rows below are long enough to be
  // read. When one is missing, its bytes are the reason and not its length.
  std::string good = BOM + H;
  for (int i = 0; i < 2000; ++i) good += ROW;
  const struct {
    const char* name;
    std::string bytes;
    bool valid;
  } cases[] = {
      {"four-byte character", "\xF0\x9F\x99\x82", true},
      {"stray continuation", "\x80", false},
      {"invalid byte", "\xFF", false},
      {"overlong slash", "\xC0\xAF", false},
      {"overlong three bytes", "\xE0\x80\xAF", false},
      {"surrogate", "\xED\xA0\x80", false},
      {"above U+10FFFF", "\xF4\x90\x80\x80", false},
      {"cut at the end", "\xC5", false},
      {"cut three-byte", "\xE2\x82", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // 2000 good rows, the row under test and at(2) make 2002, or 2001 if the row under test is
    // skipped. Index 1999 is the last row before it.
    const auto got = load_shown(good + "2026-01-31;12:00:01;" + c.bytes + ";P\n" + at(2));
    ASSERT_EQ(got.size(), c.valid ? 2002u : 2001u);
    EXPECT_EQ(got[1999], SHOWN);
    EXPECT_EQ(got.back(), shown_at(2));
    // The skipped row counts toward the limit.
    EXPECT_EQ(load_shown(good + "2026-01-31;12:00:01;" + c.bytes + ";P\n" + at(2), 2001).size(),
              c.valid ? 2001u : 2000u);
  }
}

// A power cut tears a row inside a letter of "BŁĄD ODCZYTU"; the next row
// the program writes starts on a line of its own. Only the torn row is lost.
TEST(DayReader, RowTornInsideALetterIsSkipped) {
  // Gives a whole row without its row end. S1 and S8 both carry the status with the Polish
  // letters, so a cut can fall early in the row or in its very last field; the loop fills the
  // probes between them.
  const auto row_with = [](const std::string& model) {
    std::string row = "2026-01-31;12:00:09;" + model + ";COM3;;1;0;BŁĄD ODCZYTU";
    for (int p = 1; p < MAX_PROBES - 1; ++p) row += ";;0;0;BRAK SONDY";
    return row + ";;1;0;BŁĄD ODCZYTU";
  };
  const std::string torn = row_with("KALDO8");
  // The writer quotes a model with a line break: the row spans two lines.
  const std::string two_lines = row_with("\"KALDO\n8\"");
  // The cuts count bytes: B takes one, Ł and Ą two each. "BŁ" + 2 therefore keeps B and half of Ł,
  // and "BŁĄ" + 4 keeps B, Ł and half of Ą. find lands in S1 and rfind in S8. A row cut in S8 has
  // its full number of fields, so the broken letter is all that gives it away.
  const struct {
    const char* name;
    std::string row;
    std::size_t cut;  // bytes of the row that reached the disk
    std::string row_end;
  } cases[] = {
      {"inside Ł of S1, a fragment", torn, torn.find("BŁ") + 2, "\n"},
      {"inside Ł of S8, every field there", torn, torn.rfind("BŁ") + 2, "\n"},
      {"inside Ą of S8", torn, torn.rfind("BŁĄ") + 4, "\n"},
      {"CR LF row ends", torn, torn.rfind("BŁ") + 2, "\r\n"},
      {"CR row ends", torn, torn.rfind("BŁ") + 2, "\r"},
      {"on the second line of a quoted model", two_lines, two_lines.rfind("BŁ") + 2, "\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string bytes =
        OWN + full_at(0) + full_at(1) + c.row.substr(0, c.cut) + "\n" + full_at(2) + full_at(3);
    if (c.row_end != "\n") {
      std::string text;
      // Swaps each line feed for the case's row end, in the header and the rows alike. The case
      // with a line break inside quotes uses "\n" and so keeps its text as built.
      for (const char ch : bytes) text += ch == '\n' ? c.row_end : std::string(1, ch);
      bytes = text;
    }
    EXPECT_EQ(load_shown(bytes),
              (std::vector{full_shown(0), full_shown(1), full_shown(2), full_shown(3)}));
    // The torn row takes the third place, so full_at(2) is already past the limit.
    EXPECT_EQ(load_shown(bytes, 3), (std::vector{full_shown(0), full_shown(1)}));
  }
}

// A field over the limit does not merely cost its row: the file gives nothing, not even the good
// ROW before it. The length is taken after unescaping, so 131072 quotes inside a quoted field
// count as 65536 characters.
TEST(DayReader, FieldsUpTo131072Characters) {
  const struct {
    std::string model;
    bool fits;
  } cases[] = {
      {std::string(131072, 'x'), true},
      {std::string(131073, 'x'), false},
      {[] {  // counted in characters, not bytes
         // Each ł is two bytes in UTF-8, so this field has 262144 bytes and still fits.
         std::string s;
         for (int i = 0; i < 131072; ++i) s += "ł";
         return s;
       }(),
       true},
      {std::string(131072, 'x') + "ł", false},
      {"\"" + std::string(131072, '"') + "\"", true},  // 65536 quotes once unescaped
  };
  TempDir tmp;
  for (const auto& c : cases) {
    write_bytes(tmp / "long.csv", H + ROW + "2026-01-31;12:00:01;" + c.model + ";P\n");
    const auto samples = load_day_samples(tmp / "long.csv");
    EXPECT_EQ(samples.size(), c.fits ? 2u : 0u) << c.model.size();
  }
  // The same limit holds for a column name. Data and Czas are both there and ROW has a good date
  // and time, so the long name alone is why nothing is read.
  write_bytes(tmp / "header.csv", "Data;Czas;" + std::string(131073, 'x') + "\n" + ROW);
  EXPECT_TRUE(load_day_samples(tmp / "header.csv").empty());
}

}  // namespace
}  // namespace kaldo
