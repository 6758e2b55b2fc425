// The session as the running program: its acquisition thread, the orderly
// close, the event list's cap and the commands that reach several parts.
#include <gtest/gtest.h>

#include <condition_variable>
#include <limits>
#include <mutex>

#include "serial/serial_port.h"
#include "session_fixture.h"

namespace kaldo::testing {
namespace {

using std::chrono::seconds;

TEST_F(SessionTest, TheEventListKeepsTheNewestHundredAndFoldsARunOfOneFailure) {
  auto s = make_session();
  for (int i = 0; i < 150; ++i) {
    now_ += seconds(1);
    SessionTestAccess::feed(*s, PollWarning{1});
  }
  ASSERT_EQ(s->entries().size(), EventLog::CAPACITY);
  EXPECT_EQ(s->entries().newest_first().front().time, now_);
  EXPECT_EQ(s->entries().newest_first().back().time, now_ - seconds(99));

  // Saving that keeps failing the same way is one entry with a count.
  settings_.data_dir = path_to_utf8(blocker() / "data");
  auto failing = make_session();
  connect(*failing);
  for (int i = 0; i < 5; ++i) {
    now_ += seconds(5);
    feed(*failing, reading());
  }
  const LogEntry& newest = failing->entries().newest_first().front();
  EXPECT_EQ(newest.key, "save_error");
  EXPECT_EQ(newest.repeats, 5);
  EXPECT_EQ(newest.time, now_);
  EXPECT_EQ(view_.entries.back(), newest);  // the listener saw the same count
}

TEST_F(SessionTest, ANewIntervalReachesTheWorkerTheCountdownAndTheChartsOutages) {
  auto s = make_session();
  EXPECT_EQ(view_.gap, std::numeric_limits<double>::infinity());  // demo data has no outages
  connect(*s);
  feed(*s, reading());
  EXPECT_EQ(view_.gap, 15.0);  // three 5 s intervals are less than the floor
  EXPECT_FALSE(s->set_interval(60));
  EXPECT_EQ(SessionTestAccess::worker(*s)->interval_seconds(), 60);
  EXPECT_EQ(view_.gap, 180.0);
  EXPECT_EQ(view_.state.interval_seconds, 60);
  // The countdown starts again with the next row.
  s->tick();
  EXPECT_EQ(s->state().next_save, (NextSave{NextSave::Kind::seconds, 0}));
  mono_ += 20;
  feed(*s, reading());
  mono_ += 20;
  s->tick();
  EXPECT_EQ(s->state().next_save, (NextSave{NextSave::Kind::seconds, 40}));
}

TEST_F(SessionTest, EveryListenerHearsTheSameAndARemovedOneNothing) {
  auto s = make_session();
  RecordingView second;
  s->add_listener(second);
  connect(*s);
  feed(*s, reading());
  EXPECT_EQ(second.state, view_.state);
  ASSERT_EQ(second.rows.size(), 1u);
  EXPECT_EQ(second.rows[0].second, day_file());
  EXPECT_EQ(second.shown, view_.shown);
  s->remove_listener(second);
  const int changes = second.state_changes;
  s->tick();
  EXPECT_EQ(second.state_changes, changes);
}

TEST_F(SessionTest, ThresholdsTheDialogWouldRefuseNeverReachTheRules) {
  auto s = make_session();
  connect(*s);
  feed(*s, reading());
  const std::vector<AlarmSetting> before = s->settings().alarms;
  const std::size_t saves = saved_.size();
  const AlarmSetting refused[] = {
      {true, 10.0, true, 10.0},    // low not below high
      {true, 30.0, true, 20.0},    // the wrong way round
      {true, -100.5, false, 0.0},  // below the lowest
      {false, 0.0, true, 300.5},   // above the highest, even when off
      {false, 0.0, false, std::numeric_limits<double>::quiet_NaN()},
  };
  for (const AlarmSetting& bad : refused) {
    std::vector<AlarmSetting> thresholds = before;
    thresholds[3] = bad;
    EXPECT_THROW(s->set_thresholds(thresholds), std::invalid_argument);
  }
  EXPECT_EQ(s->settings().alarms, before);
  EXPECT_EQ(SessionTestAccess::monitor(*s).thresholds(), before);
  EXPECT_EQ(saved_.size(), saves);
  // The ends themselves are allowed.
  std::vector<AlarmSetting> edges = before;
  edges[3] = {true, -100.0, true, 300.0};
  EXPECT_FALSE(s->set_thresholds(edges));
  EXPECT_EQ(SessionTestAccess::monitor(*s).thresholds()[3], edges[3]);
}

TEST_F(SessionTest, ALiveReadingBetweenRowsIsShownAndWatchedButWritesOnlyItsAlarmRow) {
  settings_.alarms[0] = {false, 0.0, true, 30.0};
  auto s = make_session();
  connect(*s);
  feed(*s, reading());  // a row
  const std::size_t chart = view_.chart.size();

  now_ += seconds(5);
  StateSnapshot live = reading();
  live.row = false;
  feed(*s, live);
  EXPECT_EQ(lines_of(day_file()).size(), 2u);  // header and the row
  EXPECT_EQ(s->state().measurements, 1);
  EXPECT_EQ(view_.chart.size(), chart);
  EXPECT_EQ(view_.rows.size(), 1u);
  EXPECT_EQ(view_.shown->timestamp, now_);

  // A crossing seen between rows is written when it happens, with its time.
  now_ += seconds(5);
  StateSnapshot hot = reading();
  hot.row = false;
  hot.readings.set(0, 31.0, true, true);
  feed(*s, hot);
  const auto alarms = probe_rows(alarm_file());
  ASSERT_EQ(alarms.size(), 1u);
  EXPECT_EQ(alarms[0].substr(11, 8), format_time(now_));
  EXPECT_EQ(lines_of(day_file()).size(), 2u);
  EXPECT_EQ(view_.alerts.back().level, AlertLevel::red);
  EXPECT_EQ(view_.state.probes_in_alarm, std::vector<int>{0});

  // A live reading does not clear a save error that only a row can.
  // Closed first: Windows keeps a folder with open files.
  SessionTestAccess::close_files(*s);
  if (const auto ec = remove_data_folder())
    GTEST_SKIP() << "the system keeps the folder: " << ec.message();
  blocker("data");
  now_ += seconds(5);
  feed(*s, reading_at(now_));
  EXPECT_EQ(s->state().footer.kind, Footer::Kind::save_error);
  now_ += seconds(5);
  live = reading_at(now_);
  live.readings.set(0, 31.0, true, true);
  live.row = false;
  feed(*s, live);
  EXPECT_EQ(s->state().footer.kind, Footer::Kind::save_error);
}

TEST_F(SessionTest, AStartAfterAnUncleanEndSaysSoWithTheLastRowOnDisk) {
  const auto markers = dir_.path() / "settings";
  std::filesystem::create_directories(markers);
  SessionOptions options;
  options.clock.monotonic = [this] { return mono_; };
  options.clock.local_now = [this] { return now_; };
  options.save_settings = [](const AppSettings&) {};
  options.acquisition = false;
  options.run_marker_dir = markers;
  const auto marker = markers / "running.json";
  {
    LoggerSession first(settings_, options);
    first.start();
    EXPECT_TRUE(std::filesystem::exists(marker));
    first.shutdown();
    EXPECT_FALSE(std::filesystem::exists(marker));  // closed in order: nothing to say next time
  }
  write_day(data_, 3);  // the last row a minute before now
  {
    LoggerSession killed(settings_, options);
    killed.start();
    std::filesystem::copy_file(marker, dir_.path() / "left.json");
  }
  std::filesystem::rename(dir_.path() / "left.json", marker);  // as if it never closed
  LoggerSession next(settings_, options);
  next.add_listener(view_);
  next.start();
  ASSERT_FALSE(view_.entries.empty());
  const LogEntry& said = view_.entries.back();
  EXPECT_EQ(said.key, "unclean_end");
  EXPECT_EQ(said.tag, EntryTag::warn);
  const TrArgs time{{"time", format_date_time(now_ - seconds(60))}};
  EXPECT_EQ(said.args, time);
}

TEST_F(SessionTest, OneWriterPerDataFolderTheOtherIsToldWhoHoldsIt) {
  auto first = make_session();
  connect(*first);
  feed(*first, reading());
  RecordingView other_view;
  SessionOptions options;
  options.clock.monotonic = [this] { return mono_; };
  options.clock.local_now = [this] { return now_; };
  options.save_settings = [](const AppSettings&) {};
  options.acquisition = false;
  LoggerSession second(settings_, options);
  second.add_listener(other_view);
  second.start();
  SessionTestAccess::feed(second, Connected{kaldo("/dev/ttyUSB4")});
  now_ += seconds(5);
  SessionTestAccess::feed(second, Sampled{reading()});
  // Nothing of the second reached the day file, and it says why, by name.
  EXPECT_EQ(lines_of(day_file()).size(), 2u);
  EXPECT_EQ(second.state().footer.kind, Footer::Kind::save_error);
  EXPECT_NE(second.state().footer.error.find(this_process().host), std::string::npos)
      << second.state().footer.error;
  EXPECT_EQ(SessionTestAccess::alert_input(second).not_saving, NotSaving::folder_held);
  EXPECT_EQ(other_view.alerts.back().level, AlertLevel::red);

  // The first lets go (logging stopped): the second writes from its next row.
  first->stop_logging();
  now_ += seconds(5);
  SessionTestAccess::feed(second, Sampled{reading()});
  EXPECT_EQ(lines_of(day_file()).size(), 3u);
  EXPECT_EQ(second.state().footer.kind, Footer::Kind::auto_save);
  EXPECT_EQ(SessionTestAccess::alert_input(second).not_saving, NotSaving::none);
}

// An opener that blocks like a serial line that never answers, until released.
struct StuckLine {
  std::mutex mutex;
  std::condition_variable cv;
  bool entered = false;
  bool released = false;

  std::unique_ptr<SerialPort> open() {
    std::unique_lock lock(mutex);
    entered = true;
    cv.notify_all();
    cv.wait(lock, [this] { return released; });
    throw SerialError("released");
  }
  void wait_entered() {
    std::unique_lock lock(mutex);
    cv.wait(lock, [this] { return entered; });
  }
  void release() {
    std::lock_guard lock(mutex);
    released = true;
    cv.notify_all();
  }
};

TEST_F(SessionTest, AnOrderlyCloseWritesTheQueuedReadingsEvenWithTheWorkerStuck) {
  auto line = std::make_shared<StuckLine>();
  SessionOptions options;
  options.clock.monotonic = [this] { return mono_; };
  options.clock.local_now = [this] { return now_; };
  options.save_settings = [](const AppSettings&) {};
  options.port_lister = [] { return std::vector<std::string>{"/dev/ttyUSB7"}; };
  options.port_opener = [line](const std::string&, int, int) { return line->open(); };
  LoggerSession s(settings_, options);
  s.add_listener(view_);
  s.start();
  line->wait_entered();  // the worker is on the line and stays there

  SessionTestAccess::feed(s, Connected{kaldo()});
  // What the worker left in the queue when the window closed: readings
  // are written, anything else is not handled any more.
  EventQueue& queue = SessionTestAccess::queue(s);
  queue.put(Sampled{reading()});
  queue.put(Disconnected{"lost"});
  queue.put(Sampled{reading_at(now_ + seconds(5))});
  const std::size_t alerts = view_.alerts.size();
  s.shutdown();
  EXPECT_TRUE(s.is_shut_down());
  EXPECT_EQ(lines_of(day_file()).size(), 3u);  // header and both rows
  EXPECT_EQ(view_.rows.size(), 2u);
  EXPECT_EQ(view_.state.connection, Connection::connected);
  EXPECT_EQ(view_.alerts.size(), alerts);  // nothing alerts while closing
  // Later calls do nothing.
  s.tick();
  s.pump();
  s.shutdown();
  line->release();
}

TEST_F(SessionTest, TheWorkerReportsThroughTheQueueUntilShutdown) {
  SessionOptions options;
  options.clock.monotonic = [this] { return mono_; };
  options.clock.local_now = [this] { return now_; };
  options.save_settings = [](const AppSettings&) {};
  options.port_lister = [] { return std::vector<std::string>{}; };
  LoggerSession s(settings_, options);
  s.add_listener(view_);
  s.start();
  // A scan of no ports finds nothing: the state is pushed again.
  const int before = view_.state_changes;
  for (int i = 0; i < 500 && view_.state_changes == before; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    s.pump();
  }
  EXPECT_GT(view_.state_changes, before);
  EXPECT_EQ(view_.state.connection, Connection::demo);
  s.shutdown();
  EXPECT_TRUE(SessionTestAccess::worker(s)->join_for(0));
}

}  // namespace
}  // namespace kaldo::testing
