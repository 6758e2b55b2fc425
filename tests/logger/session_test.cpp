// The logging session without a window: how events, the day's files, the
// chart, the counter and the shown state move together.
#include <chrono>

#include "logger/demo.h"
#include "session_fixture.h"
#include "storage/day_reader.h"

namespace kaldo::testing {
namespace {

using std::chrono::hours;
using std::chrono::minutes;
using std::chrono::seconds;
using DayFile = DailyStorage::DayFile;
using Tag = EntryTag;

std::tuple<int, std::string, EntryTag> entry(int probe, const char* key, Tag tag = Tag::info) {
  return {probe, key, tag};
}

TEST_F(SessionTest, StartsInDemoModeAndWritesNothing) {
  auto s = make_session();
  EXPECT_TRUE((s->state().connection == Connection::demo));
  EXPECT_NE(s->state().connection, Connection::connected);
  EXPECT_TRUE(s->state().logging);
  EXPECT_EQ(view_.chart.size(), 145u);
  EXPECT_EQ(view_.shows_24h, 1);
  ASSERT_TRUE(view_.shown);
  for (std::size_t i = 0; i < 8; ++i) EXPECT_EQ(view_.shown->status_at(i), ProbeStatus::ok);
  EXPECT_EQ(s->state().measurements, 0);
  EXPECT_EQ(s->state().footer.kind, Footer::Kind::demo);
  EXPECT_EQ(s->state().current_file.kind, CurrentFile::Kind::demo);
  EXPECT_EQ(s->state().next_save.kind, NextSave::Kind::dash);
  EXPECT_EQ(view_.chart_alarms, settings_.alarms);
  EXPECT_TRUE(view_.entries.empty());
  EXPECT_FALSE(std::filesystem::exists(data_));
}

TEST_F(SessionTest, ASampleInDemoModeChangesNothing) {
  auto s = make_session();
  const Sample shown = *view_.shown;
  feed(*s, reading());
  EXPECT_EQ(*view_.shown, shown);
  EXPECT_EQ(view_.chart.size(), 145u);
  EXPECT_EQ(s->state().measurements, 0);
  EXPECT_FALSE(std::filesystem::exists(data_));
}

TEST_F(SessionTest, ARunOfFailedPollsIsReportedOnceAndDebugErrorsNotAtAll) {
  auto s = make_session();
  connect(*s);
  const std::size_t before = view_.entries.size();
  for (int n = 1; n <= 3; ++n) {
    SessionTestAccess::feed(*s, PollWarning{n});
    SessionTestAccess::feed(*s, DebugError{"Timeout"});
  }
  ASSERT_EQ(view_.entries.size(), before + 1);
  EXPECT_EQ(view_.last(), entry(-1, "poll_retry", Tag::warn));
}

TEST_F(SessionTest, ConnectingWhileLoggingReadsTodaysFileBack) {
  write_day(data_, 3);
  auto s = make_session();
  connect(*s);

  EXPECT_FALSE((s->state().connection == Connection::demo));
  ASSERT_TRUE(s->state().device);
  EXPECT_EQ(s->state().device->port, "/dev/ttyUSB3");
  const LogEntry& connected = view_.entries.back();
  EXPECT_EQ(connected.key, "connected_event");
  const TrArgs connected_args{{"model", "KALDO8"}, {"port", "/dev/ttyUSB3"}};
  EXPECT_EQ(connected.args, connected_args);
  // The demo history is gone; the file's rows are shown with their stored
  // statuses, not evaluated again.
  ASSERT_EQ(view_.chart.size(), 3u);
  EXPECT_EQ(view_.chart.back().port(), "/dev/ttyUSB3");
  EXPECT_EQ(s->state().measurements, 3);
  ASSERT_TRUE(view_.shown);
  EXPECT_EQ(view_.shown->temperature_at(0), 22.0);
  EXPECT_EQ(view_.shown->status_at(1), ProbeStatus::alarm_high);
  EXPECT_EQ(s->state().current_file.kind, CurrentFile::Kind::named);
  EXPECT_EQ(s->state().current_file.name, day_file().filename().string());
  EXPECT_EQ(s->state().path_text, data_.string());
  EXPECT_EQ(s->state().footer.kind, Footer::Kind::auto_save);
  EXPECT_TRUE(SessionTestAccess::recorder(*s).date());
  EXPECT_EQ(SessionTestAccess::monitor(*s).recorded(), (std::array<ProbeStatus, 8>{}));

  feed(*s, reading());
  EXPECT_EQ(s->state().measurements, 4);
  EXPECT_EQ(view_.chart.size(), 4u);
  EXPECT_EQ(lines_of(day_file()).size(), 1u + 4u);
  EXPECT_EQ(load_day_samples(day_file()).size(), 4u);
}

TEST_F(SessionTest, ConnectingWhileStoppedOnlyReadsTodaysFile) {
  for (const int rows : {0, 2}) {
    SCOPED_TRACE(rows);
    std::filesystem::remove_all(data_);
    if (rows > 0) write_day(data_, rows);
    const auto size = rows > 0 ? std::filesystem::file_size(day_file()) : 0;
    auto s = make_session();
    s->stop_logging();
    connect(*s);
    EXPECT_EQ(view_.chart.size(), static_cast<std::size_t>(rows));
    EXPECT_EQ(s->state().measurements, rows);
    EXPECT_EQ(s->state().current_file.name,
              rows > 0 ? std::optional<std::string>(day_file().filename().string()) : std::nullopt);
    EXPECT_EQ(s->state().footer.kind, Footer::Kind::save_stopped);
    EXPECT_FALSE(SessionTestAccess::recorder(*s).date());
    if (rows > 0) {
      EXPECT_EQ(std::filesystem::file_size(day_file()), size);
      EXPECT_EQ(view_.shown->status_at(1), ProbeStatus::alarm_high);
    } else {
      EXPECT_FALSE(std::filesystem::exists(data_));
    }
  }
}

TEST_F(SessionTest, ALoggedSampleWritesItsRowThenItsAlarmRows) {
  settings_.alarms[0] = {false, 0.0, true, 30.0};
  auto s = make_session();
  connect(*s);
  mono_ = 2000.0;
  now_ += std::chrono::microseconds(250000);
  StateSnapshot snapshot = reading();
  snapshot.readings.set(0, 31.456, true, true);
  snapshot.readings.set(2, 22.0, false, true);  // missing from the first sample: not reported
  snapshot.readings.set(3, 23.0, true, false);  // a read error always is
  snapshot.readings.truncate(6);                // probes not reported count as absent
  feed(*s, snapshot);

  const auto rows = lines_of(day_file());
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[1],
            "2026-03-14;12:00:00;KALDO8;/dev/ttyUSB3;31,46;1;1;ALARM GÓRNY;21,00;1;1;OK;22,00;0;1;"
            "BRAK SONDY;23,00;1;0;BŁĄD ODCZYTU;24,00;1;1;OK;25,00;1;1;OK;;0;0;"
            "BRAK SONDY;;0;0;BRAK SONDY");
  const auto alarms = lines_of(alarm_file());
  ASSERT_EQ(alarms.size(), 4u);
  // The run's start heads what it writes.
  EXPECT_EQ(alarms[1], "2026-03-14;12:00:00;;START_PROGRAMU;;;Program uruchomiony");
  EXPECT_EQ(alarms[2],
            "2026-03-14;12:00:00;S1;ALARM_GORNY;31,46;30,00;Przekroczenie alarmu górnego");
  EXPECT_EQ(alarms[3],
            "2026-03-14;12:00:00;S4;BLAD_ODCZYTU;23,00;;Sonda obecna, ale odczyt nieważny");

  EXPECT_EQ(s->state().measurements, 1);
  EXPECT_EQ(s->state().current_file.name, day_file().filename().string());
  EXPECT_EQ(s->state().footer.kind, Footer::Kind::auto_save);
  EXPECT_EQ(view_.chart.size(), 1u);
  ASSERT_TRUE(s->shown_sample());
  EXPECT_EQ(s->shown_sample()->status_at(0), ProbeStatus::alarm_high);
  EXPECT_EQ(s->shown_sample()->readings.count(), 8u);
  EXPECT_EQ(view_.shown, s->shown_sample());
  ASSERT_GE(view_.entries.size(), 2u);
  EXPECT_EQ(view_.entries.rbegin()[1].probe, 0);
  EXPECT_EQ(view_.entries.rbegin()[1].key, "alarm_high_event");
  EXPECT_EQ(view_.last(), entry(3, "read_error_event", Tag::warn));

  mono_ += 2.0;
  s->tick();
  EXPECT_EQ(s->state().next_save, (NextSave{NextSave::Kind::seconds, 3}));
}

TEST_F(SessionTest, ChangesOfSeveralProbesAreReportedInProbeOrderAndRowsFollowTheirEntries) {
  settings_.alarms[0] = {true, 10.0, true, 30.0};
  settings_.alarms[2] = {true, 10.0, false, 30.0};
  auto s = make_session();
  connect(*s);
  const std::size_t before = view_.entries.size();
  now_ = make_local(2026, 3, 14, 14, 5, 9, 750000);
  StateSnapshot first = reading();
  first.readings.set(0, 31.5, true, true);
  first.readings.set(1, std::nullopt, true, true);
  first.readings.set(2, 9.999, true, true);
  feed(*s, first);
  StateSnapshot second = reading();
  second.readings.set(0, 25.0, true, true);
  for (std::size_t i = 1; i < 4; ++i) second.readings.set(i, std::nullopt, false, false);
  feed(*s, second);

  std::vector<std::pair<int, std::string>> reported;
  for (std::size_t i = before; i < view_.entries.size(); ++i)
    reported.emplace_back(view_.entries[i].probe, view_.entries[i].key);
  EXPECT_EQ(reported, (std::vector<std::pair<int, std::string>>{{0, "alarm_high_event"},
                                                                {1, "read_error_event"},
                                                                {2, "alarm_low_event"},
                                                                {0, "alarm_clear"},
                                                                {1, "missing_event"},
                                                                {2, "missing_event"},
                                                                {3, "missing_event"}}));
  const std::vector<std::string> expected{
      "\xEF\xBB\xBF"
      "Data;Czas;Sonda;Typ;Temperatura_C;Prog_C;Opis",
      "2026-03-14;12:00:00;;START_PROGRAMU;;;Program uruchomiony",
      "2026-03-14;14:05:09;S1;ALARM_GORNY;31,50;30,00;Przekroczenie alarmu górnego",
      "2026-03-14;14:05:09;S2;BLAD_ODCZYTU;;;Sonda obecna, ale odczyt nieważny",
      "2026-03-14;14:05:09;S3;ALARM_DOLNY;10,00;10,00;Przekroczenie alarmu dolnego",
      "2026-03-14;14:05:09;S1;ALARM_USTAPIL;25,00;;Temperatura wróciła do zakresu",
      "2026-03-14;14:05:09;S2;BRAK_SONDY;;;Sonda nieobecna",
      "2026-03-14;14:05:09;S3;BRAK_SONDY;;;Sonda nieobecna",
      "2026-03-14;14:05:09;S4;BRAK_SONDY;;;Sonda nieobecna",
  };
  EXPECT_EQ(lines_of(day_file(now_, DayFile::alarms)), expected);
}

TEST_F(SessionTest, AFailedAlarmRowKeepsTheChangeForTheNextSample) {
  auto s = make_session();
  connect(*s);
  feed(*s, reading());  // every probe OK
  // The alarm file becomes unwritable: a folder where the file should be.
  SessionTestAccess::close_files(*s);
  std::filesystem::remove(alarm_file());
  std::filesystem::create_directory(alarm_file());
  Sample sample = *s->shown_sample();
  sample.readings.set(1, std::nullopt, true, false);
  sample.readings.set(2, std::nullopt, true, false);
  sample.status = SessionTestAccess::monitor(*s).evaluate(sample.readings);
  EXPECT_ANY_THROW(SessionTestAccess::record_transitions(*s, sample, true));
  // S1 did not change, S2 keeps its old status and got its entry, S3 was not reached.
  EXPECT_EQ(SessionTestAccess::monitor(*s).recorded()[0], ProbeStatus::ok);
  EXPECT_EQ(SessionTestAccess::monitor(*s).recorded()[1], ProbeStatus::ok);
  EXPECT_EQ(SessionTestAccess::monitor(*s).recorded()[2], ProbeStatus::ok);
  EXPECT_EQ(view_.last(), entry(1, "read_error_event", Tag::warn));
}

TEST_F(SessionTest, FailedWritesAreReportedPerSampleAndTheAlarmWaitsForTheNextSavedOne) {
  const auto blocked = blocker();
  settings_.data_dir = path_to_utf8(blocked / "data");
  settings_.alarms[0] = {false, 0.0, true, 30.0};
  auto s = make_session();
  connect(*s);
  // At a connection the error shows in the footer only, and the demo
  // history does not stay behind as if it were the instrument's.
  EXPECT_EQ(s->state().footer.kind, Footer::Kind::save_error);
  EXPECT_NE(s->state().footer.error.find("blocked"), std::string::npos) << s->state().footer.error;
  EXPECT_EQ(view_.last(), entry(-1, "connected_event"));
  EXPECT_TRUE(view_.chart.empty());
  EXPECT_EQ(s->state().measurements, 0);
  EXPECT_FALSE((s->state().connection == Connection::demo));
  EXPECT_TRUE(s->state().logging);

  StateSnapshot hot = reading();
  hot.readings.set(0, 35.0, true, true);
  const std::size_t before = view_.entries.size();
  for (int n = 1; n <= 3; ++n) {
    now_ += seconds(5);
    hot.timestamp = now_;
    feed(*s, hot);
    // A run of the same error is one entry with a count, at the sample's time.
    ASSERT_EQ(view_.entries.size(), before + 1);
    EXPECT_EQ(view_.last(), entry(-1, "save_error", Tag::alarm));
    EXPECT_EQ(view_.entries.back().repeats, n);
    EXPECT_EQ(view_.entries.back().time, now_);
    EXPECT_EQ(view_.entries.back().detail, s->state().footer.error);
    EXPECT_EQ(s->state().footer.kind, Footer::Kind::save_error);
    EXPECT_EQ(s->state().measurements, 0);
    EXPECT_EQ(SessionTestAccess::monitor(*s).recorded()[0], ProbeStatus::none);
    EXPECT_EQ(view_.chart.size(), static_cast<std::size_t>(n));
    EXPECT_EQ(view_.shown->temperature_at(0), 35.0);
  }

  std::filesystem::remove(blocked);
  now_ += seconds(5);
  hot.timestamp = now_;
  feed(*s, hot);
  EXPECT_EQ(s->state().measurements, 1);
  EXPECT_EQ(s->state().footer.kind, Footer::Kind::auto_save);
  ASSERT_EQ(view_.entries.size(), before + 3);
  const LogEntry& resumed = view_.entries[before + 1];
  EXPECT_EQ(resumed.key, "saving_resumed");
  EXPECT_EQ(resumed.args, (TrArgs{{"count", "3"}}));
  EXPECT_EQ(resumed.time, now_);
  EXPECT_EQ(view_.last(), entry(0, "alarm_high_event", Tag::alarm));
  // The file tells the outage from its first failure to its end, with the
  // readings whose rows are missing, then the alarm that waited.
  const auto path = blocked / "data" / alarm_file().filename();
  EXPECT_EQ(kinds_of(path), (std::vector<std::string>{"START_PROGRAMU", "BLAD_ZAPISU",
                                                      "ZAPIS_PRZYWROCONY", "ALARM_GORNY"}));
  const auto alarms = lines_of(path);
  EXPECT_EQ(alarms[2].substr(0, 19), "2026-03-14;12:00:05");
  EXPECT_NE(alarms[2].find("Odczyty nie są zapisywane: "), std::string::npos) << alarms[2];
  EXPECT_EQ(alarms[3],
            "2026-03-14;12:00:20;;ZAPIS_PRZYWROCONY;;;"
            "Zapis przywrócony, niezapisane odczyty: 3");
  EXPECT_NE(alarms[4].find("12:00:20;S1;ALARM_GORNY;35,00;30,00;"), std::string::npos);
}

TEST_F(SessionTest, DifferentSaveErrorsAreSeparateEntries) {
  settings_.data_dir = path_to_utf8(blocker() / "data");
  auto s = make_session();
  connect(*s);
  feed(*s, reading());
  SessionTestAccess::feed(*s, PollWarning{1});  // another entry in between
  feed(*s, reading());
  ASSERT_GE(view_.entries.size(), 3u);
  EXPECT_EQ(view_.entries.rbegin()[2].key, "save_error");
  EXPECT_EQ(view_.entries.rbegin()[1].key, "poll_retry");
  EXPECT_EQ(view_.entries.rbegin()[0].key, "save_error");
  EXPECT_EQ(view_.entries.back().repeats, 1);
}

TEST_F(SessionTest, EntriesFromASampleCarryItsTime) {
  settings_.alarms[0] = {false, 0.0, true, 30.0};
  auto s = make_session();
  connect(*s);
  const LocalTime taken = now_ - std::chrono::milliseconds(700);
  StateSnapshot hot = reading();
  hot.timestamp = taken;
  hot.readings.set(0, 31.0, true, true);
  now_ += seconds(1);  // handled a moment later, in the next second
  feed(*s, hot);
  EXPECT_EQ(view_.last(), entry(0, "alarm_high_event", Tag::alarm));
  EXPECT_EQ(view_.entries.back().time, taken);
  EXPECT_EQ(format_time(view_.entries.back().time), lines_of(day_file())[1].substr(11, 8));
}

TEST_F(SessionTest, StopAndStartWithinADay) {
  settings_.alarms[0] = {false, 0.0, true, 30.0};
  auto s = make_session();
  connect(*s);
  feed(*s, reading());
  const std::string file = day_file().filename().string();

  s->stop_logging();
  EXPECT_FALSE(SessionTestAccess::recorder(*s).date());
  EXPECT_EQ(s->state().footer.kind, Footer::Kind::save_ok);
  EXPECT_EQ(view_.last(), entry(-1, "logging_stopped_event", Tag::warn));
  s->tick();
  EXPECT_EQ(s->state().next_save.kind, NextSave::Kind::dash);
  EXPECT_EQ(s->state().current_file.name, file);

  // While stopped: shown and reported, never written.
  StateSnapshot hot = reading();
  hot.readings.set(0, 31.0, true, true);
  feed(*s, hot);
  EXPECT_EQ(lines_of(day_file()).size(), 2u);
  EXPECT_EQ(kinds_of(alarm_file()),
            (std::vector<std::string>{"START_PROGRAMU", "ZAPIS_ZATRZYMANY"}));
  EXPECT_EQ(s->state().measurements, 1);
  EXPECT_EQ(view_.last(), entry(0, "alarm_high_event", Tag::alarm));
  EXPECT_EQ(s->state().footer.kind, Footer::Kind::save_stopped);
  EXPECT_EQ(view_.chart.size(), 2u);

  mono_ += 10.0;
  s->start_logging();
  EXPECT_TRUE(SessionTestAccess::recorder(*s).date());
  EXPECT_EQ(view_.last(), entry(-1, "logging_started"));
  EXPECT_EQ(s->state().footer.kind, Footer::Kind::auto_save);
  EXPECT_EQ(view_.chart.size(), 2u);  // not reloaded from the file's one row
  s->tick();
  EXPECT_EQ(s->state().next_save, (NextSave{NextSave::Kind::seconds, 0}));
  EXPECT_EQ(format_elapsed(s->state().elapsed), "00:00:00");

  // An alarm that began while stopped and still stands is written as
  // beginning with the first logged sample.
  now_ += seconds(30);
  hot.timestamp = now_;
  feed(*s, hot);
  EXPECT_EQ(s->state().measurements, 2);
  EXPECT_EQ(lines_of(day_file()).size(), 3u);
  const auto alarms = lines_of(alarm_file());
  ASSERT_EQ(alarms.size(), 5u);
  EXPECT_EQ(alarms[2],
            "2026-03-14;12:00:00;;ZAPIS_ZATRZYMANY;;;Zapis zatrzymany przez użytkownika");
  EXPECT_EQ(alarms[3],
            "2026-03-14;12:00:00;;ZAPIS_URUCHOMIONY;;;Zapis uruchomiony przez użytkownika");
  EXPECT_EQ(alarms[4],
            "2026-03-14;12:00:30;S1;ALARM_GORNY;31,00;30,00;Przekroczenie alarmu górnego");
  EXPECT_EQ(view_.chart.size(), 3u);
  // Only once: the next sample in the same alarm adds nothing.
  feed(*s, hot);
  EXPECT_EQ(lines_of(alarm_file()).size(), 5u);
}

TEST_F(SessionTest, AStartThatCannotOpenTheFilesShowsTheErrorInTheFooter) {
  auto s = make_session();
  connect(*s);
  s->stop_logging();
  std::filesystem::remove_all(data_);
  write_bytes(data_, "a file where the folder was");
  const std::size_t before = view_.entries.size();
  s->start_logging();
  EXPECT_EQ(s->state().footer.kind, Footer::Kind::save_error);
  EXPECT_EQ(view_.entries.size(), before + 1);  // logging_started only
  EXPECT_TRUE(s->state().logging);
}

TEST_F(SessionTest, AReadingFromBeforeMidnightGoesToItsOwnDay) {
  auto s = make_session();
  connect(*s);
  const LocalTime yesterday = now_ - hours(24);
  feed(*s, reading_at(yesterday));
  EXPECT_EQ(lines_of(day_file(yesterday)).size(), 2u);
  EXPECT_EQ(view_.last(), entry(-1, "new_daily"));
  EXPECT_EQ(view_.chart.size(), 1u);
  EXPECT_EQ(s->state().measurements, 1);
  EXPECT_EQ(s->state().current_file.name, day_file(yesterday).filename().string());

  // The next tick goes back to today's files and shows them.
  s->tick();
  EXPECT_EQ(SessionTestAccess::recorder(*s).date(), local_date(now_));
  EXPECT_EQ(view_.last(), entry(-1, "midnight_file"));
  EXPECT_TRUE(view_.chart.empty());
  EXPECT_EQ(s->state().measurements, 0);
  EXPECT_EQ(s->state().current_file.name, day_file().filename().string());
}

TEST_F(SessionTest, ASampleAfterMidnightRollsTheFilesOverBeforeTheTickDoes) {
  auto s = make_session();
  connect(*s);
  feed(*s, reading_at(now_ - hours(24)));  // files now open for yesterday
  const std::size_t before = view_.entries.size();
  feed(*s, reading());
  EXPECT_EQ(view_.entries.size(), before);  // no roll-over entry of either kind
  EXPECT_EQ(view_.chart.size(), 1u);
  EXPECT_EQ(s->state().measurements, 1);
  EXPECT_EQ(lines_of(day_file()).size(), 2u);
  s->tick();
  EXPECT_EQ(view_.entries.size(), before);
}

TEST_F(SessionTest, TheTickRollsTheFilesOverAtMidnightOnce) {
  auto s = make_session();
  connect(*s);
  const std::size_t before = view_.entries.size();
  s->tick();  // already open for today
  EXPECT_EQ(view_.entries.size(), before);
  now_ = make_local(2026, 3, 15, 0, 0, 1);
  s->tick();
  EXPECT_EQ(SessionTestAccess::recorder(*s).date(), local_date(now_));
  ASSERT_EQ(view_.entries.size(), before + 1);
  EXPECT_EQ(view_.last(), entry(-1, "midnight_file"));
  EXPECT_TRUE(std::filesystem::exists(day_file()));
  s->tick();
  EXPECT_EQ(view_.entries.size(), before + 1);
}

TEST_F(SessionTest, TheTickOpensClosedFilesWithoutAnEntry) {
  auto s = make_session();
  connect(*s);
  s->stop_logging();
  s->start_logging();
  SessionTestAccess::close_files(*s);
  const std::size_t before = view_.entries.size();
  s->tick();
  EXPECT_TRUE(SessionTestAccess::recorder(*s).date());
  EXPECT_EQ(view_.entries.size(), before);
}

// The data folder is deleted while logging: the tick (or, sooner, the next
// row) finds the files gone, opens them there anew with an entry, and every
// later reading has its row. The chart and the counter show the day's file as
// it now stands.
TEST_F(SessionTest, ADeletedDataFolderIsMadeAgainWithAnEntry) {
  for (const bool tick_first : {true, false}) {
    SCOPED_TRACE(tick_first ? "found by the tick" : "found by the next row");
    view_ = RecordingView{};
    std::filesystem::remove_all(data_);
    auto s = make_session();
    connect(*s);
    feed(*s, reading());
    feed(*s, reading());
    ASSERT_EQ(lines_of(day_file()).size(), 3u);
    const std::size_t before = view_.entries.size();

    if (const auto ec = remove_data_folder())
      GTEST_SKIP() << "the system keeps open files: " << ec.message();
    if (tick_first) {
      mono_ += 1.0;
      s->tick();
      EXPECT_EQ(lines_of(day_file()).size(), 1u);  // the header, at once
      EXPECT_EQ(s->state().measurements, 0);
      EXPECT_TRUE(view_.chart.empty());
    }
    now_ += seconds(5);
    feed(*s, reading());
    now_ += seconds(5);
    feed(*s, reading());

    const auto lines = lines_of(day_file());
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].rfind(std::string("\xEF\xBB\xBF") + "Data;Czas;", 0), 0u);
    EXPECT_EQ(load_day_samples(day_file()).back().timestamp, now_);
    EXPECT_EQ(lines_of(alarm_file()).size(), 1u);
    ASSERT_EQ(view_.entries.size(), before + 1);
    EXPECT_EQ(view_.entries[before].key, "files_reopened");
    EXPECT_EQ(view_.entries[before].tag, Tag::warn);
    EXPECT_EQ(view_.entries[before].args, (TrArgs{{"file", path_to_utf8(day_file().filename())}}));
    EXPECT_EQ(s->state().measurements, 2);
    EXPECT_EQ(view_.chart.size(), 2u);
    EXPECT_EQ(s->state().footer.kind, Footer::Kind::auto_save);
    EXPECT_EQ(s->state().current_file,
              (CurrentFile{CurrentFile::Kind::named, path_to_utf8(day_file().filename())}));
  }
}

// The new alarm file starts with the alarms that still stand, said as still
// standing: an end row alone would say nothing of it, and a "began" row
// would make one alarm two.
TEST_F(SessionTest, AnAlarmStandingWhenTheFilesAreMadeAgainOpensTheNewAlarmFile) {
  settings_.alarms[0] = {false, 0.0, true, 30.0};
  auto s = make_session();
  connect(*s);
  StateSnapshot hot = reading();
  hot.readings.set(0, 31.5, true, true);
  feed(*s, hot);
  ASSERT_EQ(probe_rows(alarm_file()).size(), 1u);
  if (const auto ec = remove_data_folder())
    GTEST_SKIP() << "the system keeps open files: " << ec.message();

  for (int n = 0; n < 2; ++n) {
    now_ += seconds(5);
    hot = reading();
    hot.readings.set(0, 31.5, true, true);
    feed(*s, hot);
  }
  const auto alarms = lines_of(alarm_file());
  ASSERT_EQ(alarms.size(), 2u);
  EXPECT_EQ(alarms[1], "2026-03-14;12:00:05;S1;TRWA_ALARM_GORNY;31,50;30,00;Alarm górny trwa");
  // The list said it when it began; the file made again is no new alarm.
  EXPECT_EQ(view_.last(), entry(-1, "files_reopened", Tag::warn));
}

// The folder is deleted and cannot be made again: each reading fails as on
// a full disk (footer, one counted entry), and saving resumes in a new file
// once the folder can be made.
TEST_F(SessionTest, ADeletedFolderThatCannotBeMadeAgainIsASaveError) {
  auto s = make_session();
  connect(*s);
  feed(*s, reading());
  if (const auto ec = remove_data_folder())
    GTEST_SKIP() << "the system keeps open files: " << ec.message();
  write_bytes(data_, "x");
  mono_ += 1.0;
  s->tick();
  EXPECT_EQ(s->state().footer.kind, Footer::Kind::save_error);
  const std::size_t before = view_.entries.size();
  for (int n = 1; n <= 2; ++n) {
    now_ += seconds(5);
    feed(*s, reading());
    ASSERT_EQ(view_.entries.size(), before + 1);
    EXPECT_EQ(view_.last(), entry(-1, "save_error", Tag::alarm));
    EXPECT_EQ(view_.entries.back().repeats, n);
    EXPECT_EQ(s->state().footer.kind, Footer::Kind::save_error);
  }

  std::filesystem::remove(data_);
  now_ += seconds(5);
  feed(*s, reading());
  EXPECT_EQ(s->state().footer.kind, Footer::Kind::auto_save);
  EXPECT_EQ(view_.entries.back().key, "saving_resumed");
  EXPECT_EQ(view_.entries.back().args, (TrArgs{{"count", "2"}}));
  EXPECT_EQ(load_day_samples(day_file()).size(), 1u);
  EXPECT_EQ(s->state().measurements, 1);
}

TEST_F(SessionTest, CountsDownToTheNextSave) {
  settings_.interval_seconds = 5;
  auto s = make_session();
  connect(*s);
  s->tick();
  EXPECT_EQ(s->state().next_save, (NextSave{NextSave::Kind::seconds, 0}));  // nothing written yet
  const struct {
    double since_save;
    long long shown;
  } cases[] = {{0.0, 5}, {2.0, 3}, {2.5, 2},    // 2.5 rounds to even
               {1.5, 4}, {4.9, 0}, {60.0, 0}};  // overdue: never negative
  for (const auto& c : cases) {
    const double saved_at = mono_;
    feed(*s, reading());
    mono_ = saved_at + c.since_save;
    s->tick();
    EXPECT_EQ(s->state().next_save.seconds, c.shown) << c.since_save;
  }
  s->stop_logging();
  s->tick();
  EXPECT_EQ(s->state().next_save.kind, NextSave::Kind::dash);
}

TEST_F(SessionTest, TheTickShowsASaveErrorWhileTheFolderCannotBeWritten) {
  auto s = make_session();
  connect(*s);
  s->stop_logging();
  std::filesystem::remove_all(data_);
  write_bytes(data_, "x");
  s->start_logging();
  for (int i = 0; i < 2; ++i) {
    s->tick();
    EXPECT_EQ(s->state().footer.kind, Footer::Kind::save_error);
    EXPECT_EQ(s->state().next_save, (NextSave{NextSave::Kind::seconds, 0}));
  }
}

TEST_F(SessionTest, ASessionClockStoppedStaysFrozenAndRestartsFromZero) {
  auto s = make_session();
  mono_ += 75.0;
  s->stop_logging();
  for (int i = 0; i < 3; ++i) {
    mono_ += 1.0;
    s->tick();
    EXPECT_EQ(format_elapsed(s->state().elapsed), "00:01:15");
  }
  s->start_logging();
  mono_ += 2.0;
  s->tick();
  EXPECT_EQ(format_elapsed(s->state().elapsed), "00:00:02");
  EXPECT_FALSE(std::filesystem::exists(data_));
}

TEST_F(SessionTest, FormatsElapsedTime) {
  const struct {
    double seconds;
    const char* text;
  } cases[] = {{-5, "00:00:00"},    {0, "00:00:00"},       {0.999, "00:00:00"},
               {59.5, "00:00:59"},  {3599.9, "00:59:59"},  {3600, "01:00:00"},
               {86399, "23:59:59"}, {360000, "100:00:00"}, {std::nan(""), "00:00:00"}};
  for (const auto& c : cases) EXPECT_EQ(format_elapsed(c.seconds), c.text) << c.seconds;
}

TEST_F(SessionTest, ALostInstrumentKeepsItsRealDayAndInventsNothing) {
  auto s = make_session();
  connect(*s);
  feed(*s, reading());
  const Sample last_real = *s->shown_sample();
  SessionTestAccess::feed(*s, PollWarning{3});
  SessionTestAccess::feed(*s,
                          Disconnected{"Utracono łączność z /dev/ttyUSB3; ponawiam wyszukiwanie"});

  EXPECT_FALSE((s->state().connection == Connection::demo));
  EXPECT_TRUE((s->state().connection == Connection::lost));
  EXPECT_NE(s->state().connection, Connection::connected);
  ASSERT_TRUE(s->state().device);
  EXPECT_EQ(s->state().device->port, "/dev/ttyUSB3");
  EXPECT_FALSE(SessionTestAccess::recorder(*s).date());
  EXPECT_EQ(view_.chart.size(), 1u);  // the real day, no demo history
  EXPECT_EQ(s->state().measurements, 1);
  EXPECT_EQ(s->shown_sample(), last_real);
  EXPECT_EQ(view_.shown, last_real);
  EXPECT_EQ(s->state().current_file.name, day_file().filename().string());
  EXPECT_EQ(s->state().footer.kind, Footer::Kind::lost);
  EXPECT_EQ(view_.last(), entry(-1, "disconnected_searching", Tag::warn));

  // Time passes: no synthetic sample, no row, no countdown.
  for (int i = 0; i < 5; ++i) {
    mono_ += 1.0;
    now_ += seconds(1);
    s->tick();
  }
  EXPECT_EQ(view_.chart.size(), 1u);
  EXPECT_EQ(view_.shown, last_real);
  EXPECT_EQ(s->state().next_save.kind, NextSave::Kind::dash);
  EXPECT_EQ(SessionTestAccess::demo(*s).samples().size(),
            145u);  // the start-up history, never extended
  // Samples still in the queue after the loss are dropped.
  feed(*s, reading());
  EXPECT_EQ(lines_of(day_file()).size(), 2u);
  // A second loss report changes nothing.
  SessionTestAccess::feed(*s, Disconnected{"again"});
  EXPECT_TRUE((s->state().connection == Connection::lost));
  EXPECT_EQ(view_.chart.size(), 1u);

  // Found again: the day is read back and rows resume.
  connect(*s);
  EXPECT_FALSE((s->state().connection == Connection::lost));
  EXPECT_EQ(s->state().footer.kind, Footer::Kind::auto_save);
  feed(*s, reading());
  EXPECT_EQ(lines_of(day_file()).size(), 3u);
  EXPECT_EQ(view_.chart.size(), 2u);
}

TEST_F(SessionTest, BeforeAnyInstrumentALossReportKeepsTheDemo) {
  auto s = make_session();
  SessionTestAccess::feed(*s, Disconnected{"Logowanie zatrzymane"});
  EXPECT_TRUE((s->state().connection == Connection::demo));
  EXPECT_FALSE((s->state().connection == Connection::lost));
}

TEST_F(SessionTest, ASecondDisconnectInDemoOnlyAddsItsEntry) {
  auto s = make_session();
  const LocalTime last = SessionTestAccess::demo(*s).samples().back().timestamp;
  now_ += minutes(5);
  SessionTestAccess::feed(*s, Disconnected{"lost"});
  EXPECT_EQ(SessionTestAccess::demo(*s).samples().back().timestamp, last);
  EXPECT_EQ(view_.chart.size(), 145u);
  EXPECT_EQ(view_.entries.size(), 1u);
  EXPECT_EQ(view_.last(), entry(-1, "disconnected", Tag::warn));
}

TEST_F(SessionTest, DemoHistoryCoversTheLastDayInTenMinuteSteps) {
  auto s = make_session();
  const auto& h = SessionTestAccess::demo(*s).samples();
  ASSERT_EQ(h.size(), 145u);
  EXPECT_EQ(h.front().temperature_at(0), 28.0);
  EXPECT_EQ(h.front().temperature_at(3), 68.0);
  for (std::size_t n = 1; n < h.size(); ++n)
    EXPECT_NEAR(to_epoch_seconds(h[n].timestamp) - to_epoch_seconds(h[n - 1].timestamp), 600.0,
                1e-3);
  EXPECT_EQ(h.back().timestamp, now_);
  for (const Sample& sample : h) {
    EXPECT_EQ(sample.model(), "KALDO8 DEMO");
    EXPECT_EQ(sample.port(), "DEMO");
    for (std::size_t i = 0; i < 8; ++i) EXPECT_EQ(sample.status_at(i), ProbeStatus::ok);
  }
}

TEST_F(SessionTest, TheClockMakesADemoSampleEveryTwoSeconds) {
  auto s = make_session();
  const std::size_t before = SessionTestAccess::demo(*s).samples().size();
  mono_ += 1.0;
  s->tick();
  EXPECT_EQ(SessionTestAccess::demo(*s).samples().size(), before);
  EXPECT_EQ(s->state().next_save.kind, NextSave::Kind::demo);
  mono_ += 1.0;
  now_ += seconds(2);
  s->tick();
  EXPECT_EQ(SessionTestAccess::demo(*s).samples().size(), before + 1);
  EXPECT_EQ(view_.chart.size(), before + 1);
  EXPECT_EQ(s->shown_sample()->timestamp, now_);
  EXPECT_EQ(view_.shown->timestamp, now_);
  EXPECT_EQ(s->state().measurements, 0);
  EXPECT_TRUE(view_.entries.empty());
  EXPECT_FALSE(std::filesystem::exists(data_));
}

// Demo readings are judged on the thresholds as an instrument's are (S1 runs
// 24-32 °C, S5 22-26 °C), from the first shown one to each new one; nothing
// of it reaches a file or the event list.
TEST_F(SessionTest, DemoStatusesFollowTheThresholds) {
  settings_.alarms[0] = {false, 0.0, true, 8.0};
  settings_.alarms[4] = {true, 30.0, false, 100.0};
  auto s = make_session();
  const auto expect_statuses = [&](const char* when) {
    SCOPED_TRACE(when);
    ASSERT_TRUE(view_.shown);
    for (std::size_t i = 0; i < 8; ++i) {
      const ProbeStatus expected = i == 0   ? ProbeStatus::alarm_high
                                   : i == 4 ? ProbeStatus::alarm_low
                                            : ProbeStatus::ok;
      EXPECT_EQ(view_.shown->status_at(i), expected) << i;
    }
  };
  expect_statuses("at the start");
  mono_ += 2.0;
  now_ += seconds(2);
  s->tick();
  ASSERT_EQ(view_.shown->timestamp, now_);
  expect_statuses("the next demo sample");
  // Thresholds taken off: the next sample is all OK again.
  s->set_thresholds(std::vector<AlarmSetting>(8));
  mono_ += 2.0;
  now_ += seconds(2);
  s->tick();
  for (std::size_t i = 0; i < 8; ++i) EXPECT_EQ(view_.shown->status_at(i), ProbeStatus::ok) << i;
  EXPECT_TRUE(view_.alarm_changes.empty());
  // Demo readings write nothing; the change of thresholds goes to the audit trail.
  for (const auto& e : std::filesystem::directory_iterator(data_))
    EXPECT_NE(e.path().filename().string().find("_AUDYT_"), std::string::npos) << e.path();
}

TEST_F(SessionTest, TheDemoListStopsGrowingAtTwelveHundred) {
  auto s = make_session();
  for (int i = 0; i < 1055; ++i) {
    now_ += seconds(2);
    SessionTestAccess::append_demo_sample(*s);
  }
  EXPECT_EQ(SessionTestAccess::demo(*s).samples().size(), DEMO_SAMPLE_CAP);
  EXPECT_EQ(view_.chart.size(), DEMO_SAMPLE_CAP);
  const LocalTime first_kept = SessionTestAccess::demo(*s).samples()[1].timestamp;
  now_ += seconds(2);
  SessionTestAccess::append_demo_sample(*s);
  EXPECT_EQ(SessionTestAccess::demo(*s).samples().size(), DEMO_SAMPLE_CAP);
  EXPECT_EQ(SessionTestAccess::demo(*s).samples().front().timestamp, first_kept);
  EXPECT_EQ(view_.chart.size(), DEMO_SAMPLE_CAP);
  EXPECT_TRUE(view_.last_keep_view);  // the cut keeps the chart's window
}

TEST_F(SessionTest, SavedThresholdsApplyAtOnceAndLogAStandingAlarmAgain) {
  settings_.alarms[0] = {false, 0.0, true, 30.0};
  auto s = make_session();
  connect(*s);
  StateSnapshot hot = reading();
  hot.readings.set(0, 31.0, true, true);
  feed(*s, hot);
  ASSERT_EQ(probe_rows(alarm_file()).size(), 1u);

  std::vector<AlarmSetting> alarms(8);
  alarms[0] = {false, 0.0, true, 40.0};
  alarms[1] = {true, 21.0, false, 0.0};
  EXPECT_FALSE(s->set_thresholds(alarms));
  EXPECT_EQ(s->settings().alarms, alarms);
  ASSERT_EQ(saved_.size(), 1u);
  EXPECT_EQ(saved_.back().alarms, alarms);
  EXPECT_EQ(view_.chart_alarms, alarms);
  EXPECT_EQ(SessionTestAccess::monitor(*s).recorded(), (std::array<ProbeStatus, 8>{}));
  // The last sample is judged again for the table; nothing is written.
  EXPECT_EQ(view_.shown->status_at(0), ProbeStatus::ok);
  EXPECT_EQ(view_.shown->status_at(1), ProbeStatus::alarm_low);
  EXPECT_EQ(view_.last(), entry(-1, "thresholds_saved"));
  EXPECT_EQ(probe_rows(alarm_file()).size(), 1u);

  // S2 stands in alarm: the next sample logs it again.
  feed(*s, hot);
  const auto rows = probe_rows(alarm_file());
  ASSERT_EQ(rows.size(), 3u);
  // S1's alarm on the old threshold ended with it.
  EXPECT_NE(rows[1].find(";S1;ALARM_USTAPIL;31,00;;"), std::string::npos) << rows[1];
  EXPECT_NE(rows[2].find(";S2;ALARM_DOLNY;21,00;21,00;"), std::string::npos) << rows[2];
}

TEST_F(SessionTest, ThresholdsThatCannotBeKeptStillApplyAndSaySo) {
  auto s = make_session();
  settings_fail_ = true;
  std::vector<AlarmSetting> alarms(8);
  alarms[3] = {true, -5.0, true, 5.0};
  const auto failure = s->set_thresholds(alarms);
  ASSERT_TRUE(failure);
  EXPECT_NE(failure->find("settings.json"), std::string::npos);
  EXPECT_EQ(s->settings().alarms, alarms);
  EXPECT_EQ(view_.chart_alarms, alarms);
  EXPECT_TRUE(view_.entries.empty());  // no thresholds_saved entry
}

TEST_F(SessionTest, AnIntervalChangeIsKeptAndRestartsTheCountdown) {
  auto s = make_session();
  connect(*s);
  feed(*s, reading());
  EXPECT_FALSE(s->set_interval(15));
  EXPECT_EQ(s->settings().interval_seconds, 15);
  ASSERT_EQ(saved_.size(), 1u);
  EXPECT_EQ(saved_.back().interval_seconds, 15);
  s->tick();
  EXPECT_EQ(s->state().next_save, (NextSave{NextSave::Kind::seconds, 0}));
  EXPECT_EQ(s->state().measurements, 1);

  settings_fail_ = true;
  EXPECT_TRUE(s->set_interval(60));
  EXPECT_EQ(s->settings().interval_seconds, 60);
}

TEST_F(SessionTest, AFolderChangeProvesTheFolderWritableAndRefusesOneThatIsNot) {
  auto s = make_session();
  const auto folder = dir_.path() / "new" / "folder";
  EXPECT_FALSE(s->change_folder(folder).write_error);
  EXPECT_TRUE(std::filesystem::is_directory(folder));
  // The write test leaves nothing behind; only the change's audit trail is there.
  EXPECT_EQ(file_names(folder), (std::vector<std::string>{audit_name(now_)}));

  const std::size_t entries = view_.entries.size();
  const auto refused = s->change_folder(blocker() / "data");
  EXPECT_TRUE(refused.write_error);
  // Nothing changed: the folder, the settings file, the list.
  EXPECT_EQ(s->settings().data_dir, folder.string());
  EXPECT_EQ(saved_.back().data_dir, folder.string());
  EXPECT_EQ(view_.entries.size(), entries);
}

TEST_F(SessionTest, ConnectedAndLoggingTheNewFoldersFileIsOpenedAndShown) {
  auto s = make_session();
  connect(*s);
  feed(*s, reading());
  const auto other = dir_.path() / "other";
  const auto saved_data = data_;
  data_ = other;
  write_day(other, 2);
  const auto change = s->change_folder(other);
  EXPECT_FALSE(change.settings_error);
  EXPECT_FALSE(change.open_error);
  EXPECT_EQ(s->settings().data_dir, other.string());
  EXPECT_EQ(saved_.back().data_dir, other.string());
  EXPECT_EQ(s->state().path_text, other.string());
  EXPECT_EQ(SessionTestAccess::recorder(*s).data_path(), day_file());
  EXPECT_EQ(view_.chart.size(), 2u);
  EXPECT_EQ(s->state().measurements, 2);
  // The table keeps the instrument's reading; the new folder's last row
  // (21 °C, S2 in alarm, a minute old) is not the current one.
  ASSERT_TRUE(view_.shown);
  EXPECT_EQ(view_.shown->timestamp, now_);
  EXPECT_EQ(view_.shown->temperature_at(0), 20.0);
  EXPECT_EQ(view_.shown->status_at(1), ProbeStatus::ok);
  EXPECT_EQ(view_.last(), entry(-1, "folder_changed"));
  const TrArgs path_args{{"path", other.string()}};
  EXPECT_EQ(view_.entries.back().args, path_args);
  data_ = saved_data;
  EXPECT_EQ(lines_of(day_file()).size(), 2u);  // the old folder's file is left as it was
}

TEST_F(SessionTest, OtherwiseAFolderChangeOnlyChangesThePath) {
  auto s = make_session();
  const auto other = dir_.path() / "other";
  std::filesystem::create_directories(other);
  const auto change = s->change_folder(other);
  EXPECT_FALSE(change.open_error);
  EXPECT_EQ(s->state().path_text, other.string());
  EXPECT_EQ(view_.chart.size(), 145u);
  EXPECT_EQ(s->state().current_file.kind, CurrentFile::Kind::demo);
  // No day file: the choice alone is recorded there.
  EXPECT_EQ(file_names(other), (std::vector<std::string>{audit_name(now_)}));
  EXPECT_EQ(view_.last(), entry(-1, "folder_changed"));
}

TEST_F(SessionTest, ADayFileThatCannotBeOpenedLeavesTheNewFolderChosen) {
  auto s = make_session();
  connect(*s);
  const auto other = dir_.path() / "other";
  std::filesystem::create_directories(other);
  std::filesystem::create_directory(other /
                                    DailyStorage::day_file_name("KALDO8", local_date(now_)));
  const auto change = s->change_folder(other);
  EXPECT_TRUE(change.open_error);
  EXPECT_EQ(s->settings().data_dir, other.string());
  EXPECT_EQ(view_.last(), entry(-1, "folder_changed"));
}

TEST_F(SessionTest, SaveAsCopiesTheFileLoggingLastWroteSynced) {
  auto s = make_session();
  connect(*s);
  feed(*s, reading());
  s->stop_logging();
  EXPECT_EQ(s->copy_source(), day_file());
  const auto copy = dir_.path() / "copy.csv";
  s->copy_day_file(copy);
  EXPECT_EQ(read_bytes(copy), read_bytes(day_file()));
  EXPECT_EQ(std::filesystem::last_write_time(copy), std::filesystem::last_write_time(day_file()));
}

}  // namespace
}  // namespace kaldo::testing
