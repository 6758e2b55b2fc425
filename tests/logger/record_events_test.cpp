// The alarm file as the record an inspector reads: every event of a run as a
// row of its own, in order and with its time; a continuous alarm as one
// alarm across new files and restarts, each new file headed with what still
// stands; acknowledgements with who and why, their texts refused or quoted
// but never tearing a row.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "history/alarm_rows.h"
#include "logger/record_state.h"
#include "session_fixture.h"

namespace kaldo::testing {
namespace {

using std::chrono::hours;
using std::chrono::seconds;
using DayFile = DailyStorage::DayFile;
using Kinds = std::vector<std::string>;

class RecordTest : public SessionTest {
 protected:
  void SetUp() override {
    SessionTest::SetUp();
    settings_.alarms[0] = {false, 0.0, true, 30.0};
  }
  // A row poll `later` seconds on, S1 at `s1` °C; S3 present or not.
  void poll(LoggerSession& s, double s1, int later = 5, bool s3 = true) {
    now_ += seconds(later);
    mono_ += later;
    StateSnapshot snapshot = reading();
    snapshot.readings.set(0, s1, true, true);
    if (!s3) snapshot.readings.set(2, std::nullopt, false, false);
    feed(s, snapshot);
  }
  Kinds kinds() const { return kinds_of(alarm_file()); }
  // A folder in place of today's open alarm file; the error where the system
  // refuses to remove an open file (Windows).
  std::error_code block_alarm_file() const {
    std::error_code ec;
    std::filesystem::remove(alarm_file(), ec);
    if (!ec) std::filesystem::create_directory(alarm_file(), ec);
    return ec;
  }
  // The rows of one kind in today's alarm file.
  std::vector<std::string> rows_of_kind(const std::string& kind) const {
    std::vector<std::string> out;
    const auto lines = lines_of(alarm_file());
    for (std::size_t i = 1; i < lines.size(); ++i)
      if (field_of(lines[i], 3) == kind) out.push_back(lines[i]);
    return out;
  }
  // The time column of the row of `kind` (the only one).
  std::string time_of(const std::string& kind) const {
    const auto rows = rows_of_kind(kind);
    EXPECT_EQ(rows.size(), 1u) << kind;
    return rows.empty() ? std::string() : field_of(rows[0], 1);
  }
};

// Every kind of event, each once, in the order it happened and at its time.
TEST_F(RecordTest, EachEventOfARunIsOneRowInOrderWithItsTime) {
  auto s = make_session();  // 12:00:00
  now_ += seconds(20);      // the instrument is found later: the start keeps its time
  connect(*s);
  poll(*s, 20.0);            // 12:00:25
  poll(*s, 20.0, 5, false);  // 12:00:30 S3 gone
  poll(*s, 20.0);            // 12:00:35 S3 back
  poll(*s, 31.0);            // 12:00:40 S1 high
  now_ += seconds(2);        // 12:00:42
  s->stop_logging();
  poll(*s, 31.0);      // 12:00:47, not written
  now_ += seconds(1);  // 12:00:48
  s->start_logging();
  poll(*s, 31.0);      // 12:00:53 S1 still stands
  now_ += seconds(3);  // 12:00:56
  SessionTestAccess::feed(*s, Disconnected{"gone"});
  now_ += seconds(10);  // 12:01:06
  connect(*s);
  poll(*s, 20.0);      // 12:01:11 S1 ended
  now_ += seconds(4);  // 12:01:15
  const auto ack = s->acknowledge_alarms("Ewa Nowak", "Drzwi zamknięte");
  EXPECT_FALSE(ack.refused);
  EXPECT_FALSE(ack.write_error);
  now_ += seconds(5);  // 12:01:20
  s->shutdown();

  EXPECT_EQ(kinds(),
            (Kinds{"START_PROGRAMU", "BRAK_SONDY", "SONDA_WROCILA", "ALARM_GORNY",
                   "ZAPIS_ZATRZYMANY", "ZAPIS_URUCHOMIONY", "TRWA_ALARM_GORNY", "PRZYRZAD_UTRACONY",
                   "PRZYRZAD_ODNALEZIONY", "ALARM_USTAPIL", "POTWIERDZENIE", "KONIEC_PROGRAMU"}));
  const struct {
    const char* kind;
    const char* time;
  } times[] = {{"START_PROGRAMU", "12:00:00"},       {"BRAK_SONDY", "12:00:30"},
               {"SONDA_WROCILA", "12:00:35"},        {"ALARM_GORNY", "12:00:40"},
               {"ZAPIS_ZATRZYMANY", "12:00:42"},     {"ZAPIS_URUCHOMIONY", "12:00:48"},
               {"TRWA_ALARM_GORNY", "12:00:53"},     {"PRZYRZAD_UTRACONY", "12:00:56"},
               {"PRZYRZAD_ODNALEZIONY", "12:01:06"}, {"ALARM_USTAPIL", "12:01:11"},
               {"POTWIERDZENIE", "12:01:15"},        {"KONIEC_PROGRAMU", "12:01:20"}};
  for (const auto& t : times) EXPECT_EQ(time_of(t.kind), t.time) << t.kind;
  EXPECT_EQ(rows_of_kind("SONDA_WROCILA")[0],
            "2026-03-14;12:00:35;S3;SONDA_WROCILA;22,00;;Sonda znów odczytywana");
  EXPECT_EQ(rows_of_kind("TRWA_ALARM_GORNY")[0],
            "2026-03-14;12:00:53;S1;TRWA_ALARM_GORNY;31,00;30,00;Alarm górny trwa");
  EXPECT_EQ(rows_of_kind("PRZYRZAD_UTRACONY")[0],
            "2026-03-14;12:00:56;;PRZYRZAD_UTRACONY;;;Utracono połączenie z przyrządem: "
            "ostatni odczyt 2026-03-14 12:00:53");
  EXPECT_EQ(rows_of_kind("PRZYRZAD_ODNALEZIONY")[0],
            "2026-03-14;12:01:06;;PRZYRZAD_ODNALEZIONY;;;Przyrząd odnaleziony ponownie: KALDO8, "
            "/dev/ttyUSB3");
  // What ended unacknowledged waited for this, and is named so; the stop,
  // someone's own choice, did not wait.
  EXPECT_EQ(
      rows_of_kind("POTWIERDZENIE")[0],
      "2026-03-14;12:01:15;;POTWIERDZENIE;;;Alarmy potwierdzone: PRZYRZAD_UTRACONY (ustąpił), "
      "S1 ALARM_GORNY (ustąpił), S3 BRAK_SONDY (ustąpił). Kto: Ewa Nowak. Komentarz: Drzwi "
      "zamknięte");
}

// One continuous alarm, whatever happens to the files or the program: one
// "began" row, and every file after the first headed with it as standing.
TEST_F(RecordTest, AContinuousAlarmIsOneAlarmAcrossNewFilesAndRestarts) {
  const auto other = dir_.path() / "other";
  using Session = std::unique_ptr<LoggerSession>;
  const struct {
    const char* what;
    std::function<void(Session&)> step;
    Kinds first_file;  // the alarm file of the first day in the first folder
    Kinds next_file;   // the one of the next day or folder, if any
    std::filesystem::path next_folder;
  } cases[] = {
      {"midnight",
       [this](Session& s) {
         now_ = make_local(2026, 3, 14, 23, 59, 55);
         poll(*s, 31.0, 0);
         poll(*s, 31.0);  // 00:00:00
         poll(*s, 31.0);
       },
       {"START_PROGRAMU", "ALARM_GORNY"},
       {"TRWA_ALARM_GORNY", "KONIEC_PROGRAMU"},
       data_},
      {"a new data folder",
       [&](Session& s) {
         EXPECT_FALSE(s->change_folder(other).open_error);
         poll(*s, 31.0);
         poll(*s, 31.0);
       },
       {"START_PROGRAMU", "ALARM_GORNY"},
       {"TRWA_ALARM_GORNY", "KONIEC_PROGRAMU"},
       other},
      {"a restart",
       [this](Session& s) {
         s.reset();
         now_ += hours(1);
         s = make_session();
         connect(*s);
         poll(*s, 31.0);
         poll(*s, 31.0);
       },
       {"START_PROGRAMU", "ALARM_GORNY", "KONIEC_PROGRAMU", "START_PROGRAMU", "TRWA_ALARM_GORNY",
        "KONIEC_PROGRAMU"},
       {},
       {}},
      {"a restart after the instrument was lost",
       [this](Session& s) {
         SessionTestAccess::feed(*s, Disconnected{"gone"});
         s.reset();
         s = make_session();
         connect(*s);
         poll(*s, 31.0);
       },
       {"START_PROGRAMU", "ALARM_GORNY", "PRZYRZAD_UTRACONY", "KONIEC_PROGRAMU", "START_PROGRAMU",
        "TRWA_ALARM_GORNY", "KONIEC_PROGRAMU"},
       {},
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(data_);
    std::filesystem::remove_all(other);
    now_ = make_local(2026, 3, 14, 12, 0, 0);
    const LocalTime first_day = now_;
    auto s = make_session();
    connect(*s);
    poll(*s, 31.0, 0);
    c.step(s);
    s.reset();
    EXPECT_EQ(kinds_of(day_file(first_day, DayFile::alarms)), c.first_file);
    if (c.next_folder.empty()) continue;
    EXPECT_EQ(kinds_of(c.next_folder /
                       DailyStorage::day_file_name("KALDO8", local_date(now_), DayFile::alarms)),
              c.next_file);
  }
}

// What changed while the program was not running is found at its start:
// an end marked so, a new alarm as new, one that still stands as standing.
TEST_F(RecordTest, AStartGoesOnFromTheLastAlarmFile) {
  const struct {
    const char* what;
    double s1_before;
    bool s3_before;
    double s1_after;
    bool s3_after;
    Kinds at_start;  // the rows after the new run's START_PROGRAMU
  } cases[] = {
      {"ended while down", 31.0, true, 20.0, true, {"ALARM_USTAPIL_PRZY_STARCIE"}},
      {"probe back while down", 20.0, false, 20.0, true, {"SONDA_WROCILA_PRZY_STARCIE"}},
      {"still standing", 31.0, false, 31.0, false, {"TRWA_ALARM_GORNY", "TRWA_BRAK_SONDY"}},
      {"nothing standing", 20.0, true, 20.0, true, {}},
      {"begun while down", 20.0, true, 31.0, true, {"ALARM_GORNY"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(data_);
    now_ = make_local(2026, 3, 14, 12, 0, 0);
    {
      auto s = make_session();
      connect(*s);
      poll(*s, 20.0, 0);
      poll(*s, c.s1_before, 5, c.s3_before);
    }
    now_ += hours(2);
    auto s = make_session();
    connect(*s);
    poll(*s, c.s1_after, 5, c.s3_after);
    poll(*s, c.s1_after, 5, c.s3_after);  // nothing more: the first said it
    Kinds kinds = this->kinds();
    const auto start = std::find(kinds.rbegin(), kinds.rend(), "START_PROGRAMU");
    ASSERT_NE(start, kinds.rend());
    EXPECT_EQ(Kinds(start.base(), kinds.end()), c.at_start);
  }
}

// The last file's state as the start reads it: older and newer versions'
// rows, rows of no probe and damage say nothing; the newest file not after
// today is the one.
TEST_F(RecordTest, TheStateLeftStandingIsReadFromTheNewestFile) {
  using S = ProbeStatus;
  const auto row = [](const char* probe, const char* kind) {
    return AlarmRow{make_local(2026, 3, 14, 10), probe, kind, {}, {}, ""};
  };
  const std::array<S, MAX_PROBES> expected{S::none, S::alarm_low, S::missing, S::none,
                                           S::none, S::none,      S::none,    S::read_error};
  EXPECT_EQ(standing_after({row("S1", "ALARM_GORNY"), row("S2", "ALARM_GORNY"),
                            row("S1", "ALARM_USTAPIL"), row("S2", "ALARM_DOLNY"),
                            row("S3", "TRWA_BRAK_SONDY"), row("S4", "BLAD_ODCZYTU"),
                            row("S4", "SONDA_WROCILA_PRZY_STARCIE"), row("S5", "NOWY_TYP"),
                            row("", "ALARM_GORNY"), row("S9", "ALARM_GORNY"),
                            row("S6", "PRZYRZAD_UTRACONY"), row("S8", "TRWA_BLAD_ODCZYTU")}),
            expected);

  DailyStorage storage(data_);
  storage.write_alarm_event(make_local(2026, 3, 13, 9), 0, "ALARM_GORNY", 31.0, 30.0, "x");
  storage.write_alarm_event(make_local(2026, 3, 15, 9), 1, "ALARM_GORNY", 31.0, 30.0, "x");
  storage.close();
  write_bytes(data_ / "KALDO8_ALARMY_2026-03-14.csv.bak", "x");
  const auto standing = standing_in_last_alarm_file(data_, "KALDO8", local_date(now_));
  EXPECT_EQ(standing[0], S::alarm_high);  // the 13th's: the 15th is after today
  EXPECT_EQ(standing[1], S::none);
  EXPECT_EQ(standing_in_last_alarm_file(dir_.path() / "none", "KALDO8", local_date(now_)),
            (std::array<S, MAX_PROBES>{}));
}

// A kill leaves no end row; the next start says how the last run ended.
TEST_F(RecordTest, AStartAfterAnUncleanEndIsRecordedAsSuch) {
  const auto markers = dir_.path() / "settings";
  std::filesystem::create_directories(markers);
  write_bytes(markers / "running.json", "left by a killed run");
  write_day(data_, 2);  // its last row a minute ago
  SessionOptions options;
  options.clock.monotonic = [this] { return mono_; };
  options.clock.local_now = [this] { return now_; };
  options.save_settings = [](const AppSettings&) {};
  options.acquisition = false;
  options.run_marker_dir = markers;
  LoggerSession s(settings_, options);
  s.start();
  connect(s);
  EXPECT_EQ(lines_of(alarm_file()).back(),
            "2026-03-14;12:00:00;;START_PO_AWARII;;;Program uruchomiony po nieprawidłowym "
            "zakończeniu: ostatni zapisany wiersz 2026-03-14 11:59:00");
}

// Point by point: a save failure's end counts the readings whose data row is
// missing, not the polls whose alarm row failed.
TEST_F(RecordTest, SavingResumedCountsTheReadingsWithoutTheirDataRow) {
  auto s = make_session();
  connect(*s);
  poll(*s, 20.0, 0);
  // A folder where the alarm file should be: the first poll still has its
  // data row (only its alarm row fails), the second has neither.
  if (const auto ec = block_alarm_file())
    GTEST_SKIP() << "the system keeps open files: " << ec.message();
  poll(*s, 31.0);
  poll(*s, 31.0);
  std::filesystem::remove(alarm_file());
  poll(*s, 31.0);
  EXPECT_EQ(lines_of(day_file()).size(), 1u + 3u);  // the header, the 1st, 2nd and 4th polls
  const auto resumed = std::find_if(view_.entries.begin(), view_.entries.end(),
                                    [](const LogEntry& e) { return e.key == "saving_resumed"; });
  ASSERT_NE(resumed, view_.entries.end());
  EXPECT_EQ(resumed->args, (TrArgs{{"count", "1"}}));
  EXPECT_EQ(kinds(), (Kinds{"BLAD_ZAPISU", "ZAPIS_PRZYWROCONY", "ALARM_GORNY"}));
  EXPECT_EQ(field_of(rows_of_kind("BLAD_ZAPISU")[0], 1), "12:00:05");
  EXPECT_NE(rows_of_kind("ZAPIS_PRZYWROCONY")[0].find("niezapisane odczyty: 1"), std::string::npos);
}

// A name and a comment that the file cannot take as they stand are refused
// and change nothing; ";" and quotes are written quoted, so the row reads
// back whole, and blanks around are dropped.
TEST_F(RecordTest, AnAcknowledgementIsRefusedOrWrittenWholeNeverTorn) {
  const std::string sixty(60, 'n');
  const std::string five_hundred = std::string(499, 'c') + "ż";
  const struct {
    std::string who;
    std::string comment;
    std::optional<AckRefusal> refused;
    std::string written_who;  // as it reads back
    std::string written_comment;
  } cases[] = {
      {"Ewa", "", AckRefusal::no_comment, "", ""},
      {"Ewa", "   ", AckRefusal::no_comment, "", ""},
      {" ", "done", AckRefusal::no_name, "", ""},
      {"Ewa\nNowak", "done", AckRefusal::name_bad, "", ""},
      {"Ewa", "line one\nline two", AckRefusal::comment_bad, "", ""},
      {"Ewa", "a\rb", AckRefusal::comment_bad, "", ""},
      {"Ewa\tNowak", "done", AckRefusal::name_bad, "", ""},
      {"Ewa", "not UTF-8 \xff", AckRefusal::comment_bad, "", ""},
      {"Ewa", "separator \xe2\x80\xa8 inside", AckRefusal::comment_bad, "", ""},
      {sixty + "n", "done", AckRefusal::name_too_long, "", ""},
      {std::string(200, 'x'), "done", AckRefusal::name_too_long, "", ""},
      {"Ewa", five_hundred + "c", AckRefusal::comment_too_long, "", ""},
      {"Ewa; \"Kasia\"", "moved; \"all\" fine", std::nullopt, "Ewa; \"Kasia\"",
       "moved; \"all\" fine"},
      {"  Łukasz Żółć ", " drzwi ", std::nullopt, "Łukasz Żółć", "drzwi"},
      {sixty, five_hundred, std::nullopt, sixty, five_hundred},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.who + " / " + c.comment);
    std::filesystem::remove_all(data_);
    auto s = make_session();
    connect(*s);
    poll(*s, 31.0, 0);
    const auto before = lines_of(alarm_file());
    const auto result = s->acknowledge_alarms(c.who, c.comment);
    EXPECT_EQ(result.refused, c.refused);
    if (c.refused) {
      EXPECT_TRUE(result.acknowledged.empty());
      EXPECT_TRUE(s->alerts().unacknowledged());
      EXPECT_EQ(lines_of(alarm_file()), before);
      EXPECT_TRUE(s->settings().acknowledged_by.empty());
      continue;
    }
    EXPECT_EQ(result.acknowledged.size(), 1u);
    EXPECT_FALSE(s->alerts().unacknowledged());
    EXPECT_EQ(s->settings().acknowledged_by, c.written_who);
    const auto rows = load_alarm_rows(alarm_file());
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.back().kind, "POTWIERDZENIE");
    EXPECT_EQ(rows.back().description, "Alarmy potwierdzone: S1 ALARM_GORNY. Kto: " +
                                           c.written_who + ". Komentarz: " + c.written_comment);
    EXPECT_EQ(view_.entries.rbegin()[1].args,
              (TrArgs{{"who", c.written_who}, {"comment", c.written_comment}}));
  }
}

// Nothing waiting: nothing to write. A file that cannot take the row still
// has the alarms acknowledged, and says it was not written.
TEST_F(RecordTest, AnAcknowledgementOfNothingWritesNothingAndOneNotWrittenSaysSo) {
  auto s = make_session();
  connect(*s);
  poll(*s, 20.0, 0);
  const auto before = lines_of(alarm_file());
  EXPECT_TRUE(s->acknowledge_alarms("Ewa", "nothing").acknowledged.empty());
  EXPECT_EQ(lines_of(alarm_file()), before);

  poll(*s, 31.0);
  if (const auto ec = block_alarm_file())
    GTEST_SKIP() << "the system keeps open files: " << ec.message();
  const auto result = s->acknowledge_alarms("Ewa", "checked");
  EXPECT_EQ(result.acknowledged.size(), 1u);
  ASSERT_TRUE(result.write_error);
  EXPECT_FALSE(s->alerts().unacknowledged());
  const auto written =
      std::find_if(view_.entries.begin(), view_.entries.end(),
                   [](const LogEntry& e) { return e.key == "rec_acknowledged_not_written"; });
  ASSERT_NE(written, view_.entries.end());
  EXPECT_EQ(written->tag, EntryTag::alarm);
  EXPECT_EQ(written->detail, *result.write_error);
}

}  // namespace
}  // namespace kaldo::testing
