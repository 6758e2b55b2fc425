// Start-up, clock, layout helpers, the language switch and demo mode.
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <cmath>
#include <csignal>

#include "app/signal_bridge.h"
#include "app_fixture.h"
#include "chart/gui/temperature_chart.h"

namespace kaldo::testing {
namespace {

using Window = std::unique_ptr<MainWindow>;

std::string title_of(const MainWindow& w) { return w.windowTitle().toStdString(); }

TEST_F(AppTest, StartsInDemoModeInTheConfiguredLanguage) {
  AppSettings configured = AppSettings::defaults();
  configured.language = "en";  // stored lower-case; normalised at start-up
  save_settings(configured);
  Window w = make_window();

  EXPECT_EQ(w->settings.language, "EN");
  EXPECT_EQ(title_of(*w), "ORVIK KALDO8 PC Logger — read only");
  EXPECT_TRUE(w->demo_mode);
  EXPECT_FALSE(w->device);
  EXPECT_TRUE(w->queue_timer()->isActive());
  EXPECT_TRUE(w->clock_timer()->isActive());

  clock_ += 1.0;
  w->_clock_tick();
  EXPECT_EQ(w->session_var.str(), "00:00:01");
  EXPECT_EQ(w->next_save_var.str(), "DEMO");
  EXPECT_EQ(w->measurements_var.str(), "0");
  EXPECT_EQ(w->status_var.str(), tr("EN", "demo_mode"));
  EXPECT_EQ(w->device_var.str(), "DEMO");
  EXPECT_EQ(w->port_var.str(), "AUTO");
  EXPECT_EQ(w->fw_var.str(), "—");
  EXPECT_EQ(w->footer_var.str(), tr("EN", "demo_footer"));
  EXPECT_EQ(w->current_file_var.str(), "DEMO —");
  EXPECT_EQ(w->status_dot->palette().color(QPalette::WindowText), QColor("#d28b00"));
  EXPECT_EQ(w->toggle_btn->text().toStdString(), tr("EN", "stop_logging"));

  EXPECT_EQ(w->chart->samples().size(), 145u);
  EXPECT_TRUE(w->chart->follow_latest);
  ASSERT_EQ(w->table->topLevelItemCount(), MAX_PROBES);
  for (int i = 0; i < MAX_PROBES; ++i) {
    const QTreeWidgetItem* row = w->table->topLevelItem(i);
    EXPECT_EQ(text(row, 0), "S" + std::to_string(i + 1));
    EXPECT_EQ(text(row, 4), "OK");
    EXPECT_EQ(tag(row), "ok");
    EXPECT_NE(text(row, 1), "—");
  }
  ASSERT_EQ(w->events->topLevelItemCount(), 1);
  EXPECT_EQ(text(w->events->topLevelItem(0), 2), tr("EN", "program_started"));
  EXPECT_EQ(tag(w->events->topLevelItem(0)), "info");

  EXPECT_FALSE(std::filesystem::exists(default_data_dir()));
}

TEST_F(AppTest, EveryProbeRowAndTheWholeChartFitFromTheMinimumSizeUp) {
  Window w = make_window();
  w->show();
  EXPECT_EQ(w->minimumSize(), QSize(1050, 680));
  for (const QSize size :
       {QSize(1420, 900), QSize(1050, 680), QSize(1050, 760), QSize(1420, 900)}) {
    w->resize(size);
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    EXPECT_GE(w->chart->height(), w->chart->sizeHint().height()) << size.height();
    const int rows_shown = w->table->viewport()->height() / w->table->row_height();
    EXPECT_GE(rows_shown, MAX_PROBES) << size.height();
    EXPECT_GE(w->table->row_height(), MainWindow::MIN_ROW_HEIGHT);
  }
  EXPECT_EQ(w->table->row_height(), MainWindow::ROW_HEIGHT);
  EXPECT_EQ(w->events->row_height(), MainWindow::ROW_HEIGHT);
}

TEST_F(AppTest, DemoHistoryCoversTheLastDayInTenMinuteSteps) {
  Window w = make_window();
  const auto& h = w->_demo_samples;
  ASSERT_EQ(h.size(), 145u);
  EXPECT_EQ(h.front().temperatures[0], 28.0);
  EXPECT_EQ(h.front().temperatures[3], 68.0);
  for (std::size_t n = 1; n < h.size(); ++n)
    EXPECT_NEAR(to_epoch_seconds(h[n].timestamp) - to_epoch_seconds(h[n - 1].timestamp), 600.0,
                1e-3);
  EXPECT_NEAR(to_epoch_seconds(local_now()) - to_epoch_seconds(h.back().timestamp), 0.0, 5.0);
  for (const Sample& s : h) {
    EXPECT_EQ(s.model, "KALDO8 DEMO");
    EXPECT_EQ(s.port, "DEMO");
    EXPECT_EQ(s.alarm_status, std::vector<std::string>(8, "OK"));
  }
}

TEST_F(AppTest, FormatsElapsedTime) {
  const struct {
    double seconds;
    const char* text;
  } cases[] = {{-5, "00:00:00"},    {0, "00:00:00"},       {0.999, "00:00:00"},
               {59.5, "00:00:59"},  {3599.9, "00:59:59"},  {3600, "01:00:00"},
               {86399, "23:59:59"}, {360000, "100:00:00"}, {std::nan(""), "00:00:00"}};
  for (const auto& c : cases) EXPECT_EQ(MainWindow::_fmt_elapsed(c.seconds), c.text) << c.seconds;
}

TEST_F(AppTest, LabelsIntervalsAndThresholds) {
  Window w = make_window();
  const struct {
    int seconds;
    const char* text;
  } cases[] = {{5, "5 s"},    {15, "15 s"},    {59, "59 s"},   {60, "1 min"},
               {90, "1 min"}, {600, "10 min"}, {900, "15 min"}};
  for (const char* lang : {"PL", "EN"}) {
    w->settings.language = lang;
    for (const auto& c : cases) EXPECT_EQ(w->_interval_label(c.seconds), c.text) << c.seconds;
  }
  w->settings.language = "EN";
  EXPECT_EQ(w->_alarm_text(true, 12.5), "12.50 °C");
  EXPECT_EQ(w->_alarm_text(true, -5), "-5.00 °C");
  EXPECT_EQ(w->_alarm_text(true, 99.999), "100.00 °C");
  EXPECT_EQ(w->_alarm_text(false, 12.5), "off");
}

TEST_F(AppTest, ClockMakesADemoSampleEveryTwoSeconds) {
  Window w = make_window();
  const std::size_t before = w->_demo_samples.size();
  clock_ += 1.0;
  w->_clock_tick();
  EXPECT_EQ(w->_demo_samples.size(), before);
  clock_ += 1.0;
  w->_clock_tick();
  EXPECT_EQ(w->_demo_samples.size(), before + 1);
  EXPECT_EQ(w->chart->samples().size(), before + 1);
  EXPECT_EQ(w->last_sample->timestamp, w->_demo_samples.back().timestamp);
  EXPECT_EQ(w->measurements_var.str(), "0");
  EXPECT_EQ(w->events->topLevelItemCount(), 1);
  EXPECT_FALSE(std::filesystem::exists(default_data_dir()));
  EXPECT_TRUE(w->clock_timer()->isActive());
}

TEST_F(AppTest, StoppedSessionClockStaysFrozenAndRestartsFromZero) {
  Window w = make_window();
  clock_ += 75.0;
  w->_stop_logging();
  for (int i = 0; i < 3; ++i) {
    clock_ += 1.0;
    w->_clock_tick();
    EXPECT_EQ(w->session_var.str(), "00:01:15");
  }
  w->_start_logging();
  clock_ += 2.0;
  w->_clock_tick();
  EXPECT_EQ(w->session_var.str(), "00:00:02");
  EXPECT_FALSE(std::filesystem::exists(default_data_dir()));
}

TEST_F(AppTest, EventListKeepsTheNewestHundredOnTop) {
  Window w = make_window();
  for (int i = 1; i <= 105; ++i) w->_add_event("event " + std::to_string(i), "S2", "warn");
  ASSERT_EQ(w->events->topLevelItemCount(), MainWindow::MAX_EVENTS);
  EXPECT_EQ(text(w->events->topLevelItem(0), 2), "event 105");
  EXPECT_EQ(text(w->events->topLevelItem(0), 1), "S2");
  EXPECT_EQ(tag(w->events->topLevelItem(0)), "warn");
  EXPECT_EQ(text(w->events->topLevelItem(99), 2), "event 6");
  const std::string time = text(w->events->topLevelItem(0), 0);
  EXPECT_EQ(time.size(), 8u);
  EXPECT_EQ(time[2], ':');
}

TEST_F(AppTest, LanguageSwitchRebuildsAndKeepsTheChart) {
  Window w = make_window();
  w->chart->zoom(0.5);
  w->chart->pan(-0.25);
  const auto view_start = w->chart->view_start;
  const auto view_end = w->chart->view_end;
  const std::size_t samples = w->chart->samples().size();
  w->_add_event("before the switch");
  QWidget* old_chart = w->chart;

  w->language_combo->setCurrentText("DE");
  w->_change_language();

  EXPECT_EQ(w->settings.language, "DE");
  EXPECT_EQ(load_settings().language, "DE");
  EXPECT_EQ(title_of(*w), "ORVIK KALDO8 PC Logger — " + tr("DE", "app_suffix"));
  EXPECT_NE(static_cast<QWidget*>(w->chart), old_chart);
  EXPECT_EQ(w->chart->samples().size(), samples);
  EXPECT_EQ(w->chart->view_start, view_start);
  EXPECT_EQ(w->chart->view_end, view_end);
  EXPECT_FALSE(w->chart->follow_latest);
  ASSERT_EQ(w->events->topLevelItemCount(), 1);
  EXPECT_EQ(text(w->events->topLevelItem(0), 2), tr("DE", "program_started"));
  EXPECT_EQ(w->language_combo->currentText().toStdString(), "DE");
  EXPECT_EQ(w->status_var.str(), tr("DE", "demo_mode"));
  EXPECT_EQ(w->footer_var.str(), tr("DE", "demo_footer"));
  EXPECT_EQ(text(w->table->topLevelItem(0), 4), tr("DE", "ok"));
  // The labels of the new tree follow the window's texts.
  w->measurements_var.set("42");
  bool shown = false;
  for (const QLabel* label : w->centralWidget()->findChildren<QLabel*>())
    shown = shown || label->text() == "42";
  EXPECT_TRUE(shown);
}

TEST_F(AppTest, LanguageSwitchKeepsAFollowingChartFollowing) {
  Window w = make_window();
  ASSERT_TRUE(w->chart->follow_latest);
  w->language_combo->setCurrentText("EN");
  w->_change_language();
  EXPECT_TRUE(w->chart->follow_latest);
  const double end_before = *w->chart->view_end;
  clock_ += 2.0;
  w->_clock_tick();
  EXPECT_GT(*w->chart->view_end, end_before);
}

TEST_F(AppTest, ChoosingTheActiveLanguageChangesNothing) {
  Window w = make_window();
  QWidget* tree = w->centralWidget();
  w->_add_event("kept");
  w->language_combo->setCurrentText("PL");
  w->_change_language();
  EXPECT_EQ(w->centralWidget(), tree);
  EXPECT_EQ(w->events->topLevelItemCount(), 2);
  EXPECT_FALSE(std::filesystem::exists(settings_file()));
}

TEST_F(AppTest, LanguageSwitchGoesOnWhenTheSettingsCannotBeWritten) {
  Window w = make_window();
  // A file where the settings folder should be: the write must fail.
  std::filesystem::create_directories(root_);
  {
    std::FILE* f = std::fopen((root_ / "blocked").c_str(), "w");
    std::fclose(f);
  }
  setenv("LOCALAPPDATA", (root_ / "blocked").c_str(), 1);
  w->language_combo->setCurrentText("EN");
  w->_change_language();
  EXPECT_EQ(w->settings.language, "EN");
  ASSERT_EQ(w->events->topLevelItemCount(), 1);
  EXPECT_EQ(text(w->events->topLevelItem(0), 2), tr("EN", "program_started"));
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].icon, MessageIcon::error);
  EXPECT_EQ(boxes_[0].title, tr("EN", "save_error"));
  EXPECT_NE(boxes_[0].body.find("blocked"), std::string::npos) << boxes_[0].body;
}

TEST_F(AppTest, SwitchWithNoSampleShownShowsDashesAndThresholds) {
  AppSettings configured = AppSettings::defaults();
  configured.alarms[2] = {true, -10.0, true, 80.0};
  save_settings(configured);
  Window w = make_window();
  w->last_sample.reset();
  w->language_combo->setCurrentText("EN");
  w->_change_language();
  const QTreeWidgetItem* s3 = w->table->topLevelItem(2);
  EXPECT_EQ(text(s3, 1), "—");
  EXPECT_EQ(text(s3, 2), "-10.00 °C");
  EXPECT_EQ(text(s3, 3), "80.00 °C");
  EXPECT_EQ(text(s3, 4), "—");
  EXPECT_EQ(text(w->table->topLevelItem(0), 2), "off");
}

TEST_F(AppTest, DemoListStopsGrowingAtTwelveHundred) {
  Window w = make_window();
  for (int i = 0; i < 1055; ++i) w->_append_demo_sample();
  EXPECT_EQ(w->_demo_samples.size(), 1200u);
  EXPECT_EQ(w->chart->samples().size(), 1200u);
  const LocalTime first_kept = w->_demo_samples[1].timestamp;
  w->_append_demo_sample();
  EXPECT_EQ(w->_demo_samples.size(), 1200u);
  EXPECT_EQ(w->_demo_samples.front().timestamp, first_kept);
  EXPECT_EQ(w->chart->samples().size(), 1200u);
  // The 24-hour view still ends at the newest sample after the cut.
  ASSERT_TRUE(w->chart->view_end);
  EXPECT_DOUBLE_EQ(*w->chart->view_end, to_epoch_seconds(w->_demo_samples.back().timestamp));
  EXPECT_DOUBLE_EQ(*w->chart->view_end - *w->chart->view_start, 86400.0);
}

TEST_F(AppTest, SecondDisconnectInDemoLeavesEverythingAlone) {
  Window w = make_window();
  const LocalTime last = w->_demo_samples.back().timestamp;
  w->queue->put({"disconnected", std::string("lost")});
  w->_process_queue();
  EXPECT_EQ(w->_demo_samples.back().timestamp, last);
  EXPECT_EQ(w->chart->samples().size(), 145u);
  ASSERT_EQ(w->events->topLevelItemCount(), 2);
  EXPECT_EQ(text(w->events->topLevelItem(0), 2), tr("PL", "disconnected"));
  EXPECT_EQ(tag(w->events->topLevelItem(0)), "warn");
  EXPECT_TRUE(w->queue_timer()->isActive());
}

TEST_F(AppTest, CloseStopsTheTimersAndTheWorker) {
  Window w = make_window();
  w->show();
  EXPECT_TRUE(w->close());
  EXPECT_FALSE(w->queue_timer()->isActive());
  EXPECT_FALSE(w->clock_timer()->isActive());
}

TEST_F(AppTest, TerminationSignalsCloseTheWindowFromTheEventLoop) {
  for (int sig : {SIGTERM, SIGINT}) {
    Window w = make_window();
    w->show();
    close_on_termination_signals(w.get());
    ASSERT_EQ(std::raise(sig), 0);
    EXPECT_TRUE(w->isVisible()) << "closed inside the signal handler";
    QElapsedTimer waited;
    waited.start();
    while (w->isVisible() && waited.elapsed() < 2000) QCoreApplication::processEvents();
    EXPECT_FALSE(w->isVisible()) << sig;
    EXPECT_FALSE(w->clock_timer()->isActive());
  }
}

TEST_F(AppTest, ATerminationSignalEndsAnOpenPromptWithTheWindow) {
  MainWindow::Options options;
  options.port_lister = [] { return std::vector<std::string>{}; };
  options.monotonic = [this] { return clock_; };
  auto w = std::make_unique<MainWindow>(options);  // the platform's own boxes
  w->show();
  close_on_termination_signals(w.get());
  QTimer::singleShot(100, [] { std::raise(SIGTERM); });
  // Should the box survive, this ends it so the run cannot hang.
  bool rescued = false;
  QTimer::singleShot(5000, [&rescued] {
    for (QWidget* top : QApplication::topLevelWidgets()) {
      if (auto* box = qobject_cast<QMessageBox*>(top); box && box->isVisible()) {
        rescued = true;
        box->reject();
      }
    }
  });
  w->_show_about();
  EXPECT_FALSE(rescued);
  EXPECT_TRUE(w->closed());
  EXPECT_FALSE(w->isVisible());
  EXPECT_FALSE(w->clock_timer()->isActive());
}

}  // namespace
}  // namespace kaldo::testing
