// What the day files hold beyond a position, and the position file itself.
#include "mqtt/backlog.h"

#include <gtest/gtest.h>

#include <fstream>

#include "common/file_error.h"
#include "mqtt/forward_position.h"
#include "samples.h"
#include "storage/daily_storage.h"
#include "test_env.h"

namespace kaldo::testing {
namespace {

using mqtt::ForwardPosition;
using mqtt::Outgoing;
using mqtt::read_backlog;

class Backlog : public ::testing::Test {
 protected:
  LocalTime at(int day, int second) { return make_local(2026, 3, day, 10, 0, second); }
  void row(int day, int second) { storage_.write_sample(flat_sample(at(day, second), second)); }
  void event(int day, int second, const std::string& kind) {
    storage_.write_alarm_event(at(day, second), 0, kind, 1.0, 2.0, "opis");
  }
  // "r10" for a reading at second 10, "e10:KIND" for an event.
  static std::vector<std::string> names(const std::vector<Outgoing>& items) {
    std::vector<std::string> out;
    for (const auto& i : items) {
      const auto t = i.kind == Outgoing::Kind::reading ? i.row.timestamp : i.event.time;
      const auto s = std::chrono::floor<std::chrono::seconds>(t).time_since_epoch().count() % 60;
      out.push_back(i.kind == Outgoing::Kind::reading
                        ? "r" + std::to_string(s)
                        : "e" + std::to_string(s) + ":" + i.event.kind);
    }
    return out;
  }
  ForwardPosition from(int day, int rows, int events) {
    return {"t", local_date(at(day, 0)), rows, events};
  }

  TempDir dir_;
  DailyStorage storage_{dir_.path()};
};

TEST_F(Backlog, RowsAndEventsComeInTheOrderWrittenAndDayByDay) {
  row(1, 0);
  row(1, 5);
  event(1, 5, "ALARM_GORNY");
  event(1, 7, "NOWY_KOD");
  row(1, 10);
  row(3, 0);  // day 2 has no files
  event(3, 1, "ALARM_USTAPIL");
  storage_.close();

  const auto all = read_backlog(dir_.path(), "KALDO8", from(1, 0, 0));
  EXPECT_EQ(names(all), (std::vector<std::string>{"r0", "r5", "e5:ALARM_GORNY", "e7:NOWY_KOD",
                                                  "r10", "r0", "e1:ALARM_USTAPIL"}));
  // Each one's position is where the next reading starts.
  EXPECT_EQ(all[3].after, from(1, 2, 2));
  EXPECT_EQ(all[4].after, from(1, 3, 2));
  EXPECT_EQ(all[5].after, from(3, 1, 0));
  const auto all_names = names(all);
  for (std::size_t i = 0; i < all.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(
        names(read_backlog(dir_.path(), "KALDO8", all[i].after)),
        std::vector<std::string>(all_names.begin() + static_cast<long>(i) + 1, all_names.end()));
  }
  // A position past the end (a file cut back by hand) gives the next days only.
  EXPECT_EQ(names(read_backlog(dir_.path(), "KALDO8", from(1, 50, 50))),
            (std::vector<std::string>{"r0", "e1:ALARM_USTAPIL"}));
}

TEST_F(Backlog, AHalfWrittenLastRowWaitsForItsLineEnd) {
  row(1, 0);
  row(1, 5);
  storage_.close();
  const auto file = storage_.day_file_path(local_date(at(1, 0)));
  const std::string whole =
      "2026-03-01;10:00:10;KALDO8;/dev/ttyUSB0;10,00;1;1;OK;10,00;1;1;OK;10,00;1;1;OK;10,00;1;"
      "1;OK;10,00;1;1;OK;10,00;1;1;OK;10,00;1;1;OK;10,00;1;1;OK";
  const auto append = [&](const std::string& text) {
    std::ofstream(file, std::ios::binary | std::ios::app) << text;
  };
  // Cut inside its last status (the reader skips it) or all there but the
  // line end (the reader takes it): either way it waits.
  append(whole.substr(0, whole.size() - 1));
  EXPECT_EQ(names(read_backlog(dir_.path(), "KALDO8", from(1, 0, 0))),
            (std::vector<std::string>{"r0", "r5"}));
  append("K");
  EXPECT_EQ(names(read_backlog(dir_.path(), "KALDO8", from(1, 0, 0))),
            (std::vector<std::string>{"r0", "r5"}));
  append("\n");
  EXPECT_EQ(names(read_backlog(dir_.path(), "KALDO8", from(1, 0, 0))),
            (std::vector<std::string>{"r0", "r5", "r10"}));
  // A row that stopped short of its line end long ago (a crash) is read as
  // it reads; a fragment the reader skips holds nothing back.
  std::string later = whole;
  later.replace(later.find("10:00:10"), 8, "10:00:15");
  append(later);
  EXPECT_EQ(names(read_backlog(dir_.path(), "KALDO8", from(1, 0, 0))).size(), 3u);
  std::filesystem::last_write_time(
      file, std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
  EXPECT_EQ(names(read_backlog(dir_.path(), "KALDO8", from(1, 0, 0))).back(), "r15");
  std::string next = whole;
  next.replace(next.find("10:00:10"), 8, "10:00:20");
  append("\n" + next.substr(0, 30));
  EXPECT_EQ(names(read_backlog(dir_.path(), "KALDO8", from(1, 0, 0))).size(), 4u);
}

TEST_F(Backlog, AStartWithoutPositionBeginsAtTheEndOfTheNewestDay) {
  EXPECT_EQ(mqtt::end_of_files(dir_.path() / "none", "KALDO8", local_date(at(9, 0)), "t"),
            from(9, 0, 0));
  row(1, 0);
  row(2, 0);
  row(2, 5);
  event(2, 5, "ALARM_GORNY");
  storage_.close();
  EXPECT_EQ(mqtt::end_of_files(dir_.path(), "KALDO8", local_date(at(9, 0)), "t"), from(2, 2, 1));
}

TEST(ForwardPositionFile, RoundTripsAndTellsMissingFromDamaged) {
  TempDir dir;
  const auto file = dir.path() / "mqtt_position.json";
  mqtt::PositionReading reading;
  EXPECT_FALSE(mqtt::load_position(file, &reading));
  EXPECT_EQ(reading, mqtt::PositionReading::missing);

  const ForwardPosition p{"mqtts://h:8883/kaldo8/Północ/l1 /data",
                          local_date(make_local(2026, 12, 31)), 17280, 3};
  mqtt::save_position(file, p);
  EXPECT_EQ(mqtt::load_position(file, &reading), p);
  EXPECT_EQ(reading, mqtt::PositionReading::good);

  for (const char* text : {"", "{", "[]",
                           "{\"target\":\"t\",\"day\":\"2026-13-01\",\"data_rows\":1,"
                           "\"alarm_rows\":0}",
                           "{\"target\":\"t\",\"day\":\"2026-01-01\","
                           "\"data_rows\":-1,\"alarm_rows\":0}",
                           "{\"target\":1}"}) {
    SCOPED_TRACE(text);
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
    EXPECT_FALSE(mqtt::load_position(file, &reading));
    EXPECT_EQ(reading, mqtt::PositionReading::damaged);
  }
}

TEST(ForwardPositionFile, AFailedSaveThrowsAndKeepsTheOldFile) {
  TempDir dir;
  const auto file = dir.path() / "mqtt_position.json";
  const ForwardPosition p{"t", local_date(make_local(2026, 1, 1)), 5, 0};
  mqtt::save_position(file, p);
  // The temporary file's place is taken by a folder: the write fails.
  std::filesystem::create_directory(dir.path() / "mqtt_position.json.tmp");
  std::filesystem::create_directory(dir.path() / "mqtt_position.json.tmp" / "x");
  EXPECT_THROW(mqtt::save_position(file, {"t", p.day, 6, 0}), FileError);
  EXPECT_EQ(mqtt::load_position(file), p);
}

// The publisher's reader reads on from where it stopped; what it gives must
// stay what a whole reading gives: appended rows, a half-written row held
// back, and a file replaced or cut shorter read afresh.
TEST_F(Backlog, AReaderThatRemembersGivesWhatAWholeReadingGives) {
  mqtt::BacklogReader reader;
  row(1, 0);
  row(1, 5);
  storage_.close();
  EXPECT_EQ(names(reader.read(dir_.path(), "KALDO8", from(1, 0, 0))),
            (std::vector<std::string>{"r0", "r5"}));
  const auto file = storage_.day_file_path(local_date(at(1, 0)));
  const auto append = [&](const std::string& text) {
    std::ofstream(file, std::ios::binary | std::ios::app) << text;
  };
  const std::string row10 =
      "2026-03-01;10:00:10;KALDO8;/dev/ttyUSB0;10,00;1;1;OK;10,00;1;1;OK;10,00;1;1;OK;10,00;1;"
      "1;OK;10,00;1;1;OK;10,00;1;1;OK;10,00;1;1;OK;10,00;1;1;OK";
  append(row10);  // no line end yet
  EXPECT_EQ(names(reader.read(dir_.path(), "KALDO8", from(1, 2, 0))), std::vector<std::string>{});
  append("\n");
  const auto next = reader.read(dir_.path(), "KALDO8", from(1, 2, 0));
  EXPECT_EQ(names(next), std::vector<std::string>{"r10"});
  ASSERT_EQ(next.size(), 1u);
  EXPECT_EQ(next[0].after, from(1, 3, 0));
  // From an earlier position than the one it stopped at: read whole.
  EXPECT_EQ(names(reader.read(dir_.path(), "KALDO8", from(1, 1, 0))),
            (std::vector<std::string>{"r5", "r10"}));
  EXPECT_EQ(names(reader.read(dir_.path(), "KALDO8", from(1, 3, 0))), std::vector<std::string>{});

  // Replaced by a file with shorter rows and more of them, longer than
  // before: the old byte position would land inside a row.
  std::string text;
  {
    std::ifstream in(file, std::ios::binary);
    text.assign(std::istreambuf_iterator<char>(in), {});
  }
  std::string other = text;
  for (auto at = other.find("10,00"); at != std::string::npos; at = other.find("10,00", at))
    other.replace(at, 5, "9,00");
  std::string row20 = row10, row30 = row10;
  row20.replace(row20.find("10:00:10"), 8, "10:00:20");
  row30.replace(row30.find("10:00:10"), 8, "10:00:30");
  std::ofstream(file, std::ios::binary | std::ios::trunc) << other << row20 << "\n"
                                                          << row30 << "\n";
  EXPECT_EQ(names(reader.read(dir_.path(), "KALDO8", from(1, 3, 0))),
            (std::vector<std::string>{"r20", "r30"}));
  // Cut shorter than where it stopped: read whole, nothing past the end.
  std::ofstream(file, std::ios::binary | std::ios::trunc)
      << text.substr(0, text.find("2026-03-01"));
  EXPECT_EQ(names(reader.read(dir_.path(), "KALDO8", from(1, 3, 0))), std::vector<std::string>{});
  append(row10 + "\n");
  EXPECT_EQ(names(reader.read(dir_.path(), "KALDO8", from(1, 0, 0))),
            std::vector<std::string>{"r10"});
}

}  // namespace
}  // namespace kaldo::testing
