// Device events, sample handling and the logging toggle: how the day's files,
// the chart, the counter and the labels move together.
#include <QComboBox>
#include <chrono>

#include "chart/gui/temperature_chart.h"
#include "live_fixture.h"
#include "storage/day_reader.h"

namespace kaldo::testing {
namespace {

using std::chrono::hours;

TEST_F(LiveTest, SampleInDemoModeChangesNothing) {
  auto w = open_window();
  const auto temps = probe_texts(*w, 1);
  StateSnapshot s = reading();
  s.temperatures.assign(8, 99.0);
  feed(*w, s);
  EXPECT_EQ(probe_texts(*w, 1), temps);
  EXPECT_EQ(w->chart->samples().size(), 145u);
  EXPECT_EQ(w->measurements_var.str(), "0");
  EXPECT_FALSE(std::filesystem::exists(data_));
  EXPECT_TRUE(w->queue_timer()->isActive());
}

TEST_F(LiveTest, ARunOfFailedPollsIsReportedOnceAndDebugErrorsNotAtAll) {
  auto w = open_window();
  connect(*w);
  const std::size_t before = entries(*w).size();
  for (int n = 1; n <= 3; ++n) {
    put(*w, "poll_warning", n);
    put(*w, "debug_error", std::string("Timeout"));
  }
  put(*w, "something_else");
  w->_process_queue();
  const auto list = entries(*w);
  ASSERT_EQ(list.size(), before + 1);
  EXPECT_EQ(list[0], (std::vector<std::string>{"—", tr("EN", "poll_retry"), "warn"}));
}

TEST_F(LiveTest, ConnectingWhileLoggingReadsTodaysFileBack) {
  write_day(data_, 3);
  auto w = open_window();
  connect(*w);

  EXPECT_FALSE(w->demo_mode);
  ASSERT_TRUE(w->device);
  EXPECT_EQ(w->status_var.str(), tr("EN", "connected"));
  EXPECT_EQ(w->status_dot->palette().color(QPalette::WindowText), QColor("#159447"));
  EXPECT_EQ(w->device_var.str(), "KALDO8");
  EXPECT_EQ(w->port_var.str(), "/dev/ttyUSB3");
  EXPECT_EQ(w->fw_var.str(), "1.4.0");
  EXPECT_EQ(entries(*w)[0],
            (std::vector<std::string>{
                "—", tr("EN", "connected_event", {{"model", "KALDO8"}, {"port", "/dev/ttyUSB3"}}),
                "info"}));
  // The demo history is gone; the file's rows are shown with their stored
  // statuses, not evaluated again.
  EXPECT_EQ(w->chart->samples().size(), 3u);
  EXPECT_EQ(w->chart->samples().back().port, "/dev/ttyUSB3");
  EXPECT_EQ(w->measurements_var.str(), "3");
  EXPECT_EQ(text(w->table->topLevelItem(0), 1), "22.00 °C");
  EXPECT_EQ(text(w->table->topLevelItem(1), 4), tr("EN", "alarm_high"));
  EXPECT_EQ(tag(w->table->topLevelItem(1)), "alarm");
  EXPECT_EQ(w->current_file_var.str(), day_file().filename().string());
  EXPECT_EQ(w->path_var.str(), data_.string());
  EXPECT_EQ(w->footer_var.str(), tr("EN", "auto_save"));
  EXPECT_TRUE(w->storage->current_date);
  EXPECT_EQ(w->last_alarm_status, std::vector<std::string>(8));

  feed(*w, reading());
  EXPECT_EQ(w->measurements_var.str(), "4");
  EXPECT_EQ(w->chart->samples().size(), 4u);
  EXPECT_EQ(lines_of(day_file()).size(), 1u + 4u);
  EXPECT_EQ(load_day_samples(day_file()).size(), 4u);
}

TEST_F(LiveTest, ConnectingWhileStoppedOnlyReadsTodaysFile) {
  for (const int rows : {0, 2}) {
    SCOPED_TRACE(rows);
    std::filesystem::remove_all(data_);
    if (rows > 0) write_day(data_, rows);
    const auto size = rows > 0 ? std::filesystem::file_size(day_file()) : 0;
    auto w = open_window();
    w->_stop_logging();
    connect(*w);
    EXPECT_EQ(w->chart->samples().size(), static_cast<std::size_t>(rows));
    EXPECT_EQ(w->measurements_var.str(), std::to_string(rows));
    EXPECT_EQ(w->current_file_var.str(), rows > 0 ? day_file().filename().string() : "—");
    EXPECT_EQ(w->footer_var.str(), tr("EN", "save_stopped"));
    EXPECT_FALSE(w->storage->current_date);
    if (rows > 0) {
      EXPECT_EQ(std::filesystem::file_size(day_file()), size);
      EXPECT_EQ(text(w->table->topLevelItem(1), 4), tr("EN", "alarm_high"));
    } else {
      EXPECT_FALSE(std::filesystem::exists(data_));
    }
  }
}

TEST_F(LiveTest, ALoggedSampleWritesItsRowThenItsAlarmRows) {
  configured_.alarms[0] = {false, 0.0, true, 30.0};
  auto w = open_window();
  connect(*w);
  clock_ = 2000.0;
  const LocalTime when = local_now();
  StateSnapshot s = reading(when);
  s.temperatures[0] = 31.456;
  s.present[2] = false;      // missing from the first sample: not reported
  s.valid[3] = false;        // a read error always is
  s.temperatures.resize(6);  // short lists count as absent probes
  s.present.resize(6);
  s.valid.resize(6);
  feed(*w, s);

  const auto rows = lines_of(day_file(when));
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[1], format_date(local_date(when)) + ";" + format_time(when) +
                         ";KALDO8;/dev/ttyUSB3;31,46;1;1;ALARM GÓRNY;21,00;1;1;OK;22,00;0;1;"
                         "BRAK SONDY;23,00;1;0;BŁĄD ODCZYTU;24,00;1;1;OK;25,00;1;1;OK;;0;0;"
                         "BRAK SONDY;;0;0;BRAK SONDY");
  const auto alarms = lines_of(day_file(when, "ALARMY_"));
  ASSERT_EQ(alarms.size(), 3u);
  const std::string stamp = format_date(local_date(when)) + ";" + format_time(when);
  EXPECT_EQ(alarms[1], stamp + ";S1;ALARM_GORNY;31,46;30,00;Przekroczenie alarmu górnego");
  EXPECT_EQ(alarms[2], stamp + ";S4;BLAD_ODCZYTU;23,00;;Sonda obecna, ale odczyt nieważny");

  EXPECT_EQ(w->measurements_var.str(), "1");
  EXPECT_EQ(w->last_saved_monotonic, 2000.0);
  EXPECT_EQ(w->current_file_var.str(), day_file(when).filename().string());
  EXPECT_EQ(w->footer_var.str(), tr("EN", "auto_save"));
  EXPECT_EQ(w->chart->samples().size(), 1u);
  ASSERT_TRUE(w->last_sample);
  EXPECT_EQ(w->last_sample->alarm_status[0], STATUS_ALARM_HIGH);
  EXPECT_EQ(w->last_sample->temperatures.size(), 8u);
  EXPECT_EQ(tag(w->table->topLevelItem(0)), "alarm");
  EXPECT_EQ(tag(w->table->topLevelItem(2)), "missing");
  const auto list = entries(*w);
  EXPECT_EQ(list[0], (std::vector<std::string>{"S4", tr("EN", "read_error_event"), "warn"}));
  EXPECT_EQ(list[1], (std::vector<std::string>{"S1", tr("EN", "alarm_high_event"), "alarm"}));

  clock_ += 2.0;
  w->_clock_tick();
  EXPECT_EQ(w->next_save_var.str(), "3 s");
}

TEST_F(LiveTest, FailedWritesAreReportedPerSampleAndTheAlarmWaitsForTheNextSavedOne) {
  const auto blocked = blocker();
  configured_.data_dir = (blocked / "data").string();
  configured_.alarms[0] = {false, 0.0, true, 30.0};
  auto w = open_window();
  connect(*w);
  const std::string prefix = tr("EN", "save_error") + ": ";
  // At a connection the error shows in the footer only, and the demo
  // history does not stay behind as if it were the instrument's.
  EXPECT_EQ(w->footer_var.str().rfind(prefix, 0), 0u);
  EXPECT_EQ(entries(*w)[0][2], "info");
  EXPECT_TRUE(w->chart->samples().empty());
  EXPECT_EQ(w->measurements_var.str(), "0");
  EXPECT_FALSE(w->demo_mode);
  EXPECT_TRUE(w->logging_active);

  StateSnapshot s = reading();
  s.temperatures[0] = 35.0;
  for (int n = 1; n <= 2; ++n) {
    const std::size_t before = entries(*w).size();
    feed(*w, s);
    const auto list = entries(*w);
    ASSERT_EQ(list.size(), before + 1);
    EXPECT_EQ(list[0][1].rfind(prefix, 0), 0u) << list[0][1];
    EXPECT_EQ(list[0][2], "alarm");
    EXPECT_EQ(w->footer_var.str(), list[0][1]);
    EXPECT_EQ(w->measurements_var.str(), "0");
    EXPECT_FALSE(w->last_saved_monotonic);
    EXPECT_EQ(w->last_alarm_status[0], "");
    EXPECT_EQ(w->chart->samples().size(), static_cast<std::size_t>(n));
    EXPECT_EQ(text(w->table->topLevelItem(0), 1), "35.00 °C");
  }

  std::filesystem::remove(blocked);
  feed(*w, s);
  EXPECT_EQ(w->measurements_var.str(), "1");
  EXPECT_EQ(w->footer_var.str(), tr("EN", "auto_save"));
  EXPECT_EQ(entries(*w)[0],
            (std::vector<std::string>{"S1", tr("EN", "alarm_high_event"), "alarm"}));
  const auto alarms = lines_of(blocked / "data" / day_file(local_now(), "ALARMY_").filename());
  ASSERT_EQ(alarms.size(), 2u);
  EXPECT_NE(alarms[1].find(";S1;ALARM_GORNY;35,00;30,00;"), std::string::npos);
}

TEST_F(LiveTest, StopAndStartWithinADay) {
  configured_.alarms[0] = {false, 0.0, true, 30.0};
  auto w = open_window();
  connect(*w);
  feed(*w, reading());
  const std::string file = day_file().filename().string();

  w->_stop_logging();
  EXPECT_FALSE(w->storage->current_date);
  EXPECT_EQ(w->footer_var.str(), tr("EN", "save_ok"));
  EXPECT_EQ(entries(*w)[0],
            (std::vector<std::string>{"—", tr("EN", "logging_stopped_event"), "warn"}));
  EXPECT_EQ(w->toggle_btn->text().toStdString(), tr("EN", "start_logging"));
  w->_clock_tick();
  EXPECT_EQ(w->next_save_var.str(), "—");
  EXPECT_EQ(w->current_file_var.str(), file);

  // While stopped: shown and reported, never written.
  StateSnapshot hot = reading();
  hot.temperatures[0] = 31.0;
  feed(*w, hot);
  EXPECT_EQ(lines_of(day_file()).size(), 2u);
  EXPECT_EQ(lines_of(day_file(local_now(), "ALARMY_")).size(), 1u);
  EXPECT_EQ(w->measurements_var.str(), "1");
  EXPECT_EQ(entries(*w)[0],
            (std::vector<std::string>{"S1", tr("EN", "alarm_high_event"), "alarm"}));
  EXPECT_EQ(w->footer_var.str(), tr("EN", "save_stopped"));
  EXPECT_EQ(w->chart->samples().size(), 2u);

  clock_ += 10.0;
  w->_start_logging();
  EXPECT_TRUE(w->storage->current_date);
  EXPECT_EQ(entries(*w)[0], (std::vector<std::string>{"—", tr("EN", "logging_started"), "info"}));
  EXPECT_EQ(w->footer_var.str(), tr("EN", "auto_save"));
  EXPECT_EQ(w->chart->samples().size(), 2u);  // not reloaded from the file's one row
  w->_clock_tick();
  EXPECT_EQ(w->next_save_var.str(), "0 s");
  EXPECT_EQ(w->session_var.str(), "00:00:00");

  // The change made while stopped is never written later.
  feed(*w, hot);
  EXPECT_EQ(w->measurements_var.str(), "2");
  EXPECT_EQ(lines_of(day_file()).size(), 3u);
  EXPECT_EQ(lines_of(day_file(local_now(), "ALARMY_")).size(), 1u);
  EXPECT_EQ(w->chart->samples().size(), 3u);
}

TEST_F(LiveTest, AStartThatCannotOpenTheFilesShowsTheErrorInTheFooter) {
  auto w = open_window();
  connect(*w);
  w->_stop_logging();
  w->storage->data_dir = blocker() / "data";
  const std::size_t before = entries(*w).size();
  w->_start_logging();
  EXPECT_EQ(w->footer_var.str().rfind(tr("EN", "save_error") + ": ", 0), 0u);
  EXPECT_EQ(entries(*w).size(), before + 1);  // logging_started only
  EXPECT_TRUE(w->logging_active);
}

TEST_F(LiveTest, AReadingFromBeforeMidnightGoesToItsOwnDay) {
  auto w = open_window();
  connect(*w);
  const LocalTime yesterday = local_now() - hours(24);
  feed(*w, reading(yesterday));
  EXPECT_EQ(lines_of(day_file(yesterday)).size(), 2u);
  EXPECT_EQ(entries(*w)[0], (std::vector<std::string>{"—", tr("EN", "new_daily"), "info"}));
  EXPECT_EQ(w->chart->samples().size(), 1u);
  EXPECT_EQ(w->measurements_var.str(), "1");
  EXPECT_EQ(w->current_file_var.str(), day_file(yesterday).filename().string());

  // The next tick goes back to today's files and shows them.
  w->_clock_tick();
  EXPECT_EQ(w->storage->current_date, local_date(local_now()));
  EXPECT_EQ(entries(*w)[0], (std::vector<std::string>{"—", tr("EN", "midnight_file"), "info"}));
  EXPECT_TRUE(w->chart->samples().empty());
  EXPECT_EQ(w->measurements_var.str(), "0");
  EXPECT_EQ(w->current_file_var.str(), day_file().filename().string());
}

TEST_F(LiveTest, ASampleAfterMidnightRollsTheFilesOverBeforeTheTickDoes) {
  auto w = open_window();
  connect(*w);
  feed(*w, reading(local_now() - hours(24)));  // files now open for yesterday
  const std::size_t before = entries(*w).size();
  feed(*w, reading());
  EXPECT_EQ(entries(*w).size(), before);  // no roll-over entry of either kind
  EXPECT_EQ(w->chart->samples().size(), 1u);
  EXPECT_EQ(w->measurements_var.str(), "1");
  EXPECT_EQ(lines_of(day_file()).size(), 2u);
  w->_clock_tick();
  EXPECT_EQ(entries(*w).size(), before);
}

TEST_F(LiveTest, LosingTheInstrumentReturnsToDemo) {
  auto w = open_window();
  connect(*w);
  feed(*w, reading());
  put(*w, "poll_warning", 3);
  put(*w, "disconnected", std::string("Utracono łączność z /dev/ttyUSB3; ponawiam wyszukiwanie"));
  w->_process_queue();
  EXPECT_TRUE(w->demo_mode);
  EXPECT_FALSE(w->device);
  EXPECT_FALSE(w->storage->current_date);
  EXPECT_EQ(w->chart->samples().size(), 145u);
  EXPECT_EQ(w->measurements_var.str(), "0");
  EXPECT_EQ(w->current_file_var.str(), "DEMO —");
  EXPECT_EQ(w->footer_var.str(), tr("EN", "demo_footer"));
  EXPECT_EQ(w->device_var.str(), "DEMO");
  EXPECT_EQ(entries(*w)[0], (std::vector<std::string>{"—", tr("EN", "disconnected"), "warn"}));
  // Samples still in the queue after the loss are dropped.
  feed(*w, reading());
  EXPECT_EQ(lines_of(day_file()).size(), 2u);
}

TEST_F(LiveTest, ThePumpHandlesEveryEventInOrderAndKeepsGoingAfterAFailure) {
  auto w = open_window();
  connect(*w);
  clock_fails_ = true;  // handling "disconnected" now fails part-way
  put(*w, "disconnected", std::string("lost"));
  put(*w, "poll_warning", 1);
  put(*w, "connected", kaldo("/dev/ttyACM0"));
  w->_process_queue();
  EXPECT_EQ(w->queue->size(), 0u);
  EXPECT_TRUE(w->queue_timer()->isActive());
  const auto list = entries(*w);
  EXPECT_EQ(list[0][1],
            tr("EN", "connected_event", {{"model", "KALDO8"}, {"port", "/dev/ttyACM0"}}));
  EXPECT_EQ(list[1][1], tr("EN", "poll_retry"));
  EXPECT_EQ(list[2][1], tr("EN", "disconnected"));
  EXPECT_EQ(w->port_var.str(), "/dev/ttyACM0");
}

TEST_F(LiveTest, AnIntervalChangeIsKeptAndRestartsTheCountdown) {
  auto w = open_window();
  connect(*w);
  feed(*w, reading());
  w->interval_combo->setCurrentIndex(2);
  w->_change_interval();
  EXPECT_EQ(w->settings.interval_seconds, 15);
  EXPECT_EQ(load_settings().interval_seconds, 15);
  EXPECT_EQ(w->worker->interval_seconds(), 15);
  w->_clock_tick();
  EXPECT_EQ(w->next_save_var.str(), "0 s");
  EXPECT_EQ(w->measurements_var.str(), "1");
  EXPECT_TRUE(boxes_.empty());

  // Not kept: a box says so, and the choice still holds for this run.
  setenv("LOCALAPPDATA", blocker().c_str(), 1);
  w->interval_combo->setCurrentIndex(3);
  w->_change_interval();
  EXPECT_EQ(w->settings.interval_seconds, 60);
  EXPECT_EQ(w->worker->interval_seconds(), 60);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].icon, MessageIcon::error);
  EXPECT_EQ(boxes_[0].title, tr("EN", "save_error"));

  w->interval_combo->setCurrentIndex(-1);
  w->_change_interval();
  EXPECT_EQ(w->settings.interval_seconds, 60);
}

}  // namespace
}  // namespace kaldo::testing
