// The window: start-up, what it shows of the session, the layout, the
// language switch and the orderly close.
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <cmath>
#include <csignal>
#include <set>

#include "app/labels.h"
#include "app/signal_bridge.h"
#include "live_fixture.h"
#include "logger/event_log.h"
#include "samples.h"
#include "settings/autostart.h"
#include "storage/audit_file.h"
#include "storage/day_reader.h"

namespace kaldo::testing {
namespace {

using Window = std::unique_ptr<MainWindow>;

std::string title_of(const MainWindow& w) { return w.windowTitle().toStdString(); }

TEST_F(AppTest, StartsInDemoModeInTheConfiguredLanguage) {
  AppSettings configured = AppSettings::defaults();
  configured.language = "en";  // stored lower-case; normalised at start-up
  save_settings(configured);
  Window w = make_window();

  EXPECT_EQ(w->session().settings().language, "EN");
  EXPECT_EQ(title_of(*w), "ORVIK KALDO8 PC Logger — read only");
  EXPECT_EQ(w->session().state().connection, Connection::demo);
  EXPECT_TRUE(timer_active(*w, "queue_timer"));
  EXPECT_TRUE(timer_active(*w, "clock_timer"));
  EXPECT_EQ(shown(*w, "session_text"), "00:00:00");
  EXPECT_EQ(shown(*w, "next_save_text"), "—");

  clock_ += 1.0;
  w->session().tick();
  EXPECT_EQ(shown(*w, "session_text"), "00:00:01");
  EXPECT_EQ(shown(*w, "next_save_text"), "DEMO");
  EXPECT_EQ(shown(*w, "measurements_text"), "0");
  EXPECT_EQ(shown(*w, "status_text"), tr("EN", "demo_mode"));
  EXPECT_EQ(shown(*w, "device_text"), "DEMO");
  EXPECT_EQ(shown(*w, "port_text"), "AUTO");
  EXPECT_EQ(shown(*w, "fw_text"), "—");
  EXPECT_EQ(shown(*w, "footer_text"), tr("EN", "demo_footer"));
  EXPECT_EQ(shown(*w, "current_file_text"), "DEMO —");
  EXPECT_EQ(part<QLabel>(*w, "status_dot")->palette().color(QPalette::WindowText),
            QColor("#d28b00"));
  EXPECT_EQ(part<QPushButton>(*w, "toggle_button")->text().toStdString(), tr("EN", "stop_logging"));

  EXPECT_EQ(chart(*w)->samples().size(), 145u);
  EXPECT_TRUE(chart(*w)->follow_latest());
  ASSERT_EQ(table(*w)->topLevelItemCount(), MAX_PROBES);
  for (int i = 0; i < MAX_PROBES; ++i) {
    const QTreeWidgetItem* row = table(*w)->topLevelItem(i);
    EXPECT_EQ(text(row, 0), "S" + std::to_string(i + 1));
    EXPECT_EQ(text(row, 4), "OK");
    EXPECT_EQ(tag(row), "ok");
    EXPECT_NE(text(row, 1), "—");
  }
  ASSERT_EQ(entries(*w).size(), 1u);
  EXPECT_EQ(entries(*w)[0], (std::vector<std::string>{"—", tr("EN", "program_started"), "info"}));
  const std::string time = text(events(*w)->topLevelItem(0), 0);
  EXPECT_EQ(time.size(), 8u);
  EXPECT_EQ(time[2], ':');

  EXPECT_FALSE(std::filesystem::exists(default_data_dir()));
}

TEST_F(AppTest, EveryProbeRowAndTheWholeChartFitFromTheMinimumSizeUp) {
  Window w = make_window();
  w->show();
  EXPECT_EQ(w->minimumSize(), QSize(1050, 600));
  for (const QSize size :
       {QSize(1420, 900), QSize(1050, 600), QSize(1050, 680), QSize(1050, 760), QSize(1420, 900)}) {
    w->resize(size);
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    EXPECT_GE(chart(*w)->height(), chart(*w)->sizeHint().height()) << size.height();
    const int rows_shown = table(*w)->viewport()->height() / table(*w)->row_height();
    EXPECT_GE(rows_shown, MAX_PROBES) << size.height();
    EXPECT_GE(table(*w)->row_height(), MainWindow::MIN_ROW_HEIGHT);
  }
  EXPECT_EQ(table(*w)->row_height(), MainWindow::ROW_HEIGHT);
  EXPECT_EQ(events(*w)->row_height(), MainWindow::ROW_HEIGHT);
}

// Made-up readings are marked as such where they are drawn, in every
// language; an instrument's are "real time".
TEST_F(LiveTest, TheChartTitleSaysDemoWhileTheDemoRuns) {
  auto w = open_window();
  EXPECT_EQ(chart(*w)->title_key, "chart_title_demo");
  for (const auto code : LANGUAGES) {
    const std::string title = tr(code, "chart_title_demo");
    EXPECT_NE(title.find("DEMO"), std::string::npos) << code;
    EXPECT_NE(title, tr(code, "chart_title")) << code;
  }
  connect(*w);
  EXPECT_EQ(chart(*w)->title_key, "chart_title");
}

TEST(Labels, IntervalsAndThresholds) {
  const struct {
    int seconds;
    const char* text;
  } cases[] = {{5, "5 s"},    {15, "15 s"},    {59, "59 s"},   {60, "1 min"},
               {90, "1 min"}, {600, "10 min"}, {900, "15 min"}};
  for (const char* lang : {"PL", "EN"}) {
    for (const auto& c : cases) EXPECT_EQ(interval_label(c.seconds, lang), c.text) << c.seconds;
  }
  EXPECT_EQ(alarm_text(true, 12.5, "EN"), "12.50 °C");
  EXPECT_EQ(alarm_text(true, -5, "EN"), "-5.00 °C");
  EXPECT_EQ(alarm_text(true, 99.999, "EN"), "100.00 °C");
  EXPECT_EQ(alarm_text(false, 12.5, "EN"), "off");
}

TEST_F(LiveTest, TheIntervalListAndThresholdCellsFollowTheSettings) {
  configured_.interval_seconds = 600;
  configured_.alarms[1] = {true, 5.0, true, 30.0};
  auto w = open_window();
  auto* intervals = part<QComboBox>(*w, "interval_combo");
  ASSERT_EQ(intervals->count(), 6);
  EXPECT_EQ(intervals->itemText(0).toStdString(), "5 s");
  EXPECT_EQ(intervals->itemText(3).toStdString(), "1 min");
  EXPECT_EQ(intervals->currentText().toStdString(), "10 min");
  EXPECT_EQ(text(table(*w)->topLevelItem(1), 2), "5.00 °C");
  EXPECT_EQ(text(table(*w)->topLevelItem(1), 3), "30.00 °C");
  EXPECT_EQ(text(table(*w)->topLevelItem(0), 2), "off");
}

TEST_F(LiveTest, TheTableShowsEachStatusWithItsTextAndLook) {
  configured_.alarms[1] = {true, 5.0, true, 30.0};
  {
    DailyStorage storage(data_);
    Sample s = sample_of(
        local_now(), "KALDO8", "/dev/ttyUSB3", {12.5, 31.0, 7.0, std::nullopt, 25.0, 25.0, -3.456},
        {true, true, false, true, true, true, true}, {true, true, true, true, false, true, true},
        {"OK", "ALARM GÓRNY", "BRAK SONDY", "BŁĄD ODCZYTU", "ALARM X", "custom", ""});
    s.readings.set(7, std::nullopt, false, false);
    storage.write_sample(s);
  }
  auto w = open_window();
  connect(*w);
  const struct {
    const char* temp;
    const char* status;
    const char* tag;
  } expected[] = {{"12.50 °C", "OK", "ok"},
                  {"31.00 °C", "HIGH ALARM", "alarm"},
                  // Not present: its valid flag does not make it a reading.
                  {"—", "NO PROBE", "missing"},
                  {"—", "READ ERROR", "invalid"},
                  {"—", "ALARM X", "alarm"},
                  {"25.00 °C", "custom", "ok"},
                  {"-3.46 °C", "", "ok"},
                  {"—", "", "ok"}};
  for (int i = 0; i < 8; ++i) {
    const QTreeWidgetItem* row = table(*w)->topLevelItem(i);
    EXPECT_EQ(text(row, 1), expected[i].temp) << i;
    EXPECT_EQ(text(row, 4), expected[i].status) << i;
    EXPECT_EQ(tag(row), expected[i].tag) << i;
  }
  const QTreeWidgetItem* s2 = table(*w)->topLevelItem(1);
  EXPECT_EQ(s2->foreground(0).color(), QColor("#d11e1e"));
  EXPECT_EQ(s2->background(3).color(), QColor("#fdeaea"));
  EXPECT_EQ(table(*w)->topLevelItem(2)->foreground(4).color(), QColor("#666666"));
}

TEST_F(LiveTest, ConnectingShowsTheInstrumentAndItsDay) {
  write_day(data_, 3);
  auto w = open_window();
  connect(*w);
  EXPECT_EQ(shown(*w, "status_text"), tr("EN", "connected"));
  EXPECT_EQ(part<QLabel>(*w, "status_dot")->palette().color(QPalette::WindowText),
            QColor("#159447"));
  EXPECT_EQ(shown(*w, "device_text"), "KALDO8");
  EXPECT_EQ(shown(*w, "port_text"), "/dev/ttyUSB3");
  EXPECT_EQ(shown(*w, "fw_text"), "1.4.0");
  EXPECT_EQ(shown(*w, "measurements_text"), "3");
  EXPECT_EQ(shown(*w, "current_file_text"), day_file().filename().string());
  EXPECT_EQ(shown(*w, "path_text"), data_.string());
  EXPECT_EQ(shown(*w, "footer_text"), tr("EN", "auto_save"));
  EXPECT_EQ(chart(*w)->samples().size(), 3u);
  EXPECT_EQ(entries(*w)[0],
            (std::vector<std::string>{
                "—", tr("EN", "connected_event", {{"model", "KALDO8"}, {"port", "/dev/ttyUSB3"}}),
                "info"}));
  feed(*w, reading());
  EXPECT_EQ(shown(*w, "measurements_text"), "4");
  EXPECT_EQ(chart(*w)->samples().size(), 4u);
  clock_ += 2.0;
  w->session().tick();
  EXPECT_EQ(shown(*w, "next_save_text"), "3 s");

  click(*w, "toggle_button");
  EXPECT_EQ(part<QPushButton>(*w, "toggle_button")->text().toStdString(),
            tr("EN", "start_logging"));
  EXPECT_EQ(shown(*w, "footer_text"), tr("EN", "save_ok"));
  EXPECT_EQ(entries(*w)[0],
            (std::vector<std::string>{"—", tr("EN", "logging_stopped_event"), "warn"}));
}

TEST_F(LiveTest, ASaveErrorShowsInTheFooterAndTheList) {
  configured_.data_dir = (blocker() / "data").string();
  auto w = open_window();
  connect(*w);
  const std::string prefix = tr("EN", "save_error") + ": ";
  EXPECT_EQ(shown(*w, "footer_text").rfind(prefix, 0), 0u) << shown(*w, "footer_text");
  feed(*w, reading());
  EXPECT_EQ(entries(*w)[0][1], shown(*w, "footer_text"));
  EXPECT_EQ(entries(*w)[0][2], "alarm");
}

TEST_F(LiveTest, ThePumpHandlesEveryEventInOrderAndKeepsGoingAfterAFailure) {
  auto w = open_window();
  connect(*w);
  clock_fails_ = true;  // handling "disconnected" now fails part-way
  put(*w, Disconnected{"lost"});
  put(*w, PollWarning{1});
  put(*w, Connected{kaldo("/dev/ttyACM0")});
  w->session().pump();
  EXPECT_EQ(SessionTestAccess::queue(w->session()).size(), 0u);
  EXPECT_TRUE(timer_active(*w, "queue_timer"));
  const auto list = entries(*w);
  EXPECT_EQ(list[0][1],
            tr("EN", "connected_event", {{"model", "KALDO8"}, {"port", "/dev/ttyACM0"}}));
  EXPECT_EQ(list[1][1], tr("EN", "poll_retry"));
  EXPECT_EQ(list[2][1], tr("EN", "disconnected_searching"));
  EXPECT_EQ(shown(*w, "port_text"), "/dev/ttyACM0");
}

TEST_F(LiveTest, AnIntervalChoiceReachesTheWorkerAndTheSettings) {
  auto w = open_window();
  choose_index(*w, "interval_combo", 2);
  EXPECT_EQ(w->session().settings().interval_seconds, 15);
  EXPECT_EQ(load_settings().interval_seconds, 15);
  EXPECT_TRUE(boxes_.empty());

  // Not kept: a box says so, and the choice still holds for this run.
  local_app_data_.set(blocker().string());
  choose_index(*w, "interval_combo", 3);
  EXPECT_EQ(w->session().settings().interval_seconds, 60);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].icon, MessageIcon::error);
  EXPECT_EQ(boxes_[0].title, tr("EN", "save_error"));
}

// The chart broke no line at an outage: it was never told the interval.
TEST_F(LiveTest, TheChartTakesOutagesFromThreeIntervalsInForce) {
  configured_.interval_seconds = 60;
  auto w = open_window();
  EXPECT_EQ(chart(*w)->model().gap_seconds(), ChartModel::NO_GAPS);  // demo history
  connect(*w);
  EXPECT_EQ(chart(*w)->model().gap_seconds(), 180);
  choose_index(*w, "interval_combo", 0);  // 5 s: three are less than 15 s
  EXPECT_EQ(chart(*w)->model().gap_seconds(), 15);
  choose_index(*w, "interval_combo", 4);  // 10 min
  EXPECT_EQ(chart(*w)->model().gap_seconds(), 1800);
}

TEST_F(LiveTest, TheEventListKeepsTheNewestHundredOnTop) {
  auto w = open_window();
  for (int i = 1; i <= 105; ++i) put(*w, Connected{kaldo("/dev/ttyUSB" + std::to_string(i))});
  w->session().pump();
  const auto list = entries(*w);
  ASSERT_EQ(list.size(), static_cast<std::size_t>(EventLog::CAPACITY));
  const auto connected = [](int n) {
    return tr("EN", "connected_event",
              {{"model", "KALDO8"}, {"port", "/dev/ttyUSB" + std::to_string(n)}});
  };
  EXPECT_EQ(list[0][1], connected(105));
  EXPECT_EQ(list[99][1], connected(6));
}

TEST_F(LiveTest, ALostInstrumentShowsItsLastRealReadingGreyedUnderABanner) {
  auto w = open_window();
  w->show();
  connect(*w);
  const LocalTime taken = make_local(2026, 3, 14, 14, 5, 32);
  StateSnapshot last = reading(taken);
  last.readings.set(0, 4.25, true, true);
  feed(*w, last);
  const std::vector<std::string> temps = probe_texts(*w, 1);
  EXPECT_FALSE(part<QLabel>(*w, "lost_banner")->isVisible());

  put(*w, Disconnected{"lost"});
  w->session().pump();
  clock_ += 5.0;
  for (int i = 0; i < 3; ++i) w->session().tick();

  auto* banner = part<QLabel>(*w, "lost_banner");
  EXPECT_TRUE(banner->isVisible());
  EXPECT_NE(banner->text().toStdString().find(tr("EN", "lost_banner", {{"time", "14:05:32"}})),
            std::string::npos)
      << banner->text().toStdString();
  // The real readings stay, greyed, with their time; no synthetic value.
  EXPECT_EQ(probe_texts(*w, 1), temps);
  EXPECT_EQ(text(table(*w)->topLevelItem(0), 1), "4.25 °C");
  for (int i = 0; i < MAX_PROBES; ++i) {
    EXPECT_EQ(text(table(*w)->topLevelItem(i), 4),
              tr("EN", "not_connected_since", {{"time", "14:05:32"}}));
    EXPECT_EQ(tag(table(*w)->topLevelItem(i)), "stale");
  }
  EXPECT_EQ(chart(*w)->samples().size(), 1u);
  EXPECT_EQ(shown(*w, "status_text"), tr("EN", "lost_state"));
  EXPECT_EQ(part<QLabel>(*w, "status_dot")->palette().color(QPalette::WindowText),
            QColor("#d11e1e"));
  EXPECT_EQ(shown(*w, "device_text"), "KALDO8");
  EXPECT_EQ(shown(*w, "footer_text"), tr("EN", "lost_footer"));
  EXPECT_EQ(shown(*w, "next_save_text"), "—");
  EXPECT_EQ(part<QLabel>(*w, "footer_mark")->text().toStdString(), "⚠");

  // Found again: the banner goes, the table is live again.
  connect(*w);
  EXPECT_FALSE(part<QLabel>(*w, "lost_banner")->isVisible());
  feed(*w, reading());
  EXPECT_EQ(tag(table(*w)->topLevelItem(0)), "ok");
  EXPECT_EQ(text(table(*w)->topLevelItem(0), 4), "OK");
}

TEST_F(LiveTest, TheFooterShowsASaveFailureForAsLongAsItLasts) {
  const auto blocked = blocker();
  configured_.data_dir = (blocked / "data").string();
  auto w = open_window();
  connect(*w);
  for (int i = 0; i < 2; ++i) feed(*w, reading());
  auto* mark = part<QLabel>(*w, "footer_mark");
  EXPECT_EQ(mark->text().toStdString(), "⚠");
  EXPECT_EQ(mark->palette().color(QPalette::WindowText), QColor("#d11e1e"));
  EXPECT_EQ(shown(*w, "footer_text").rfind(tr("EN", "save_error") + ": ", 0), 0u);
  EXPECT_EQ(part<QLabel>(*w, "footer_text")->palette().color(QPalette::WindowText),
            QColor("#d11e1e"));
  // One entry for the run, with its count.
  EXPECT_EQ(entries(*w)[0][1], shown(*w, "footer_text") + " (×2)");
  w->session().tick();
  EXPECT_EQ(mark->text().toStdString(), "⚠");

  std::filesystem::remove(blocked);
  feed(*w, reading());
  EXPECT_EQ(mark->text().toStdString(), "✓");
  EXPECT_EQ(mark->palette().color(QPalette::WindowText), QColor("#14843a"));
  EXPECT_EQ(shown(*w, "footer_text"), tr("EN", "auto_save"));
  EXPECT_EQ(entries(*w)[0][1], tr("EN", "saving_resumed", {{"count", "2"}}));
}

TEST_F(LiveTest, ALanguageSwitchKeepsTheEventListInTheNewLanguage) {
  configured_.alarms[0] = {false, 0.0, true, 30.0};
  auto w = open_window();
  connect(*w);
  StateSnapshot hot = reading();
  hot.readings.set(0, 31.0, true, true);
  feed(*w, hot);
  const auto before = entries(*w);
  ASSERT_GE(before.size(), 3u);
  std::vector<std::string> times_before;
  for (std::size_t i = 0; i < before.size(); ++i)
    times_before.push_back(text(events(*w)->topLevelItem(static_cast<int>(i)), 0));
  ASSERT_EQ(before[0], (std::vector<std::string>{"S1", tr("EN", "alarm_high_event"), "alarm"}));

  choose(*w, "language_combo", "DE");
  const auto after = entries(*w);
  ASSERT_EQ(after.size(), before.size());
  EXPECT_EQ(after[0], (std::vector<std::string>{"S1", tr("DE", "alarm_high_event"), "alarm"}));
  EXPECT_EQ(after.back()[1], tr("DE", "program_started"));
  for (std::size_t i = 0; i < after.size(); ++i)
    EXPECT_EQ(text(events(*w)->topLevelItem(static_cast<int>(i)), 0), times_before[i]);
}

TEST_F(AppTest, LongEventTextsWrapWholeAtTheDefaultSize) {
  Window w = make_window();  // Polish: the longest start-up text
  w->resize(1420, 900);
  w->show();
  for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
  RowTable* list = events(*w);
  const QTreeWidgetItem* first = list->topLevelItem(0);
  const QRect row = list->visualItemRect(first);
  const int width = list->columnWidth(2) - 10;
  const QRect needed =
      QFontMetrics(list->font())
          .boundingRect(QRect(0, 0, width, 100000), Qt::TextWordWrap, first->text(2));
  EXPECT_GE(row.height(), needed.height()) << first->text(2).toStdString();
  EXPECT_EQ(first->toolTip(2), first->text(2));
}

TEST_F(AppTest, ALanguageSwitchRetranslatesTheSameWidgetsInPlace) {
  Window w = make_window();
  chart(*w)->zoom(0.5);
  chart(*w)->pan(-0.25);
  const auto view_start = chart(*w)->view_start();
  const auto view_end = chart(*w)->view_end();
  const std::size_t samples = chart(*w)->samples().size();
  const QWidget* tree = w->centralWidget();
  const QWidget* old_chart = chart(*w);
  const QWidget* old_table = table(*w);
  const QWidget* old_combo = part<QComboBox>(*w, "language_combo");

  choose(*w, "language_combo", "DE");

  EXPECT_EQ(w->session().settings().language, "DE");
  EXPECT_EQ(load_settings().language, "DE");
  EXPECT_EQ(title_of(*w), "ORVIK KALDO8 PC Logger — " + tr("DE", "app_suffix"));
  // The same widgets, the chart with its list and view, in the new language.
  EXPECT_EQ(w->centralWidget(), tree);
  EXPECT_EQ(static_cast<QWidget*>(chart(*w)), old_chart);
  EXPECT_EQ(static_cast<QWidget*>(table(*w)), old_table);
  EXPECT_EQ(part<QComboBox>(*w, "language_combo"), old_combo);
  EXPECT_TRUE(chart(*w)->isVisibleTo(w.get()));
  EXPECT_EQ(chart(*w)->language(), "DE");
  EXPECT_EQ(chart(*w)->samples().size(), samples);
  EXPECT_EQ(chart(*w)->view_start(), view_start);
  EXPECT_EQ(chart(*w)->view_end(), view_end);
  EXPECT_FALSE(chart(*w)->follow_latest());
  ASSERT_EQ(entries(*w).size(), 1u);
  EXPECT_EQ(entries(*w)[0][1], tr("DE", "program_started"));
  EXPECT_EQ(part<QComboBox>(*w, "language_combo")->currentText().toStdString(), "DE");
  EXPECT_EQ(shown(*w, "status_text"), tr("DE", "demo_mode"));
  EXPECT_EQ(shown(*w, "footer_text"), tr("DE", "demo_footer"));
  EXPECT_EQ(text(table(*w)->topLevelItem(0), 4), tr("DE", "ok"));
  clock_ += 3.0;
  w->session().tick();
  EXPECT_EQ(shown(*w, "session_text"), "00:00:03");
  EXPECT_EQ(shown(*w, "next_save_text"), tr("DE", "demo"));
}

// A widget left out of the switch keeps the old language until the program
// starts again.
TEST_F(AppTest, ALanguageSwitchReachesEveryFixedText) {
  Window w = make_window();  // Polish
  choose(*w, "language_combo", "HU");
  const auto button_text = [&](const char* name) {
    return part<QAbstractButton>(*w, name)->text().toStdString();
  };
  const std::pair<const char*, const char*> buttons[] = {{"toggle_button", "stop_logging"},
                                                         {"alarms_button", "alarms"},
                                                         {"choose_folder_button", "choose_folder"},
                                                         {"save_as_button", "save_as"},
                                                         {"history_button", "history"},
                                                         {"open_folder_button", "open_folder"},
                                                         {"about_button", "about"},
                                                         {"acknowledge_button", "acknowledge"},
                                                         {"alarm_sound_box", "alarm_sound"}};
  for (const auto& [name, key] : buttons) EXPECT_EQ(button_text(name), tr("HU", key)) << name;
  const auto headings = [](const RowTable* t) {
    std::vector<std::string> out;
    for (int c = 0; c < t->columnCount(); ++c)
      out.push_back(t->headerItem()->text(c).toStdString());
    return out;
  };
  EXPECT_EQ(
      headings(table(*w)),
      (std::vector<std::string>{tr("HU", "probe"), tr("HU", "temperature"), tr("HU", "low_alarm"),
                                tr("HU", "high_alarm"), tr("HU", "status")}));
  EXPECT_EQ(headings(events(*w)),
            (std::vector<std::string>{tr("HU", "time"), tr("HU", "probe"), tr("HU", "event")}));
  // Every caption, whatever its object: none is left in Polish.
  std::set<std::string> hungarian;
  for (const char* key : {"state", "device", "port", "fw", "language", "save_folder", "interval",
                          "events", "current_file", "chart_hint"})
    hungarian.insert(tr("HU", key));
  for (const char* key : {"session_time", "next_save", "measurements"})
    hungarian.insert(tr("HU", key) + ":");
  std::set<std::string> labels;
  for (const QLabel* label : w->findChildren<QLabel*>()) labels.insert(label->text().toStdString());
  for (const std::string& caption : hungarian) EXPECT_EQ(labels.count(caption), 1u) << caption;
  for (const char* key : {"state", "events", "current_file", "chart_hint"})
    EXPECT_EQ(labels.count(tr("PL", key)), 0u) << key;
  const auto* intervals = part<QComboBox>(*w, "interval_combo");
  EXPECT_EQ(intervals->itemText(3).toStdString(), interval_label(60, "HU"));
  std::set<std::string> tools;
  for (const QPushButton* b : chart(*w)->parentWidget()->findChildren<QPushButton*>())
    tools.insert(b->text().toStdString());
  for (const char* key : {"chart_24h", "chart_all"})
    EXPECT_EQ(tools.count(tr("HU", key)), 1u) << key;
}

TEST_F(AppTest, LanguageSwitchKeepsAFollowingChartFollowing) {
  Window w = make_window();
  ASSERT_TRUE(chart(*w)->follow_latest());
  choose(*w, "language_combo", "EN");
  EXPECT_TRUE(chart(*w)->follow_latest());
  const double end_before = *chart(*w)->view_end();
  clock_ += 2.0;
  w->session().tick();
  EXPECT_GT(*chart(*w)->view_end(), end_before);
}

TEST_F(AppTest, ChoosingTheActiveLanguageChangesNothing) {
  Window w = make_window();
  QWidget* tree = w->centralWidget();
  choose(*w, "language_combo", "PL");
  EXPECT_EQ(w->centralWidget(), tree);
  EXPECT_EQ(entries(*w).size(), 1u);
  EXPECT_FALSE(std::filesystem::exists(settings_file()));
}

TEST_F(AppTest, ADamagedSettingsFileIsSaidInABoxAndTheListAndLoggingGoesOn) {
  std::filesystem::create_directories(settings_file().parent_path());
  write_bytes(settings_file(), "{\"interval_seconds\": 5, \"alarms\": [");  // cut off
  Window w = make_window();
  // The list says it at once; the box waits for the loop, which the
  // window's timers keep turning.
  ASSERT_EQ(entries(*w).size(), 2u);
  EXPECT_EQ(w->session().entries().newest_first().front().key, "settings_damaged_defaults");
  EXPECT_TRUE(boxes_.empty());
  QCoreApplication::processEvents();
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].icon, MessageIcon::error);
  EXPECT_EQ(boxes_[0].title, tr("PL", "settings_damaged_title"));
  EXPECT_TRUE(w->findChild<QTimer*>("queue_timer")->isActive());
}

#ifndef _WIN32
TEST_F(AppTest, TheStartAtLoginSwitchWritesAndRemovesTheSystemsEntry) {
  ScopedEnv config{"XDG_CONFIG_HOME"};
  config.set((root_ / "config").string());
  const auto entry = root_ / "config" / "autostart" / AUTOSTART_DESKTOP_FILE;
  Window w = make_window();
  auto* box = part<QCheckBox>(*w, "autostart_box");
  EXPECT_FALSE(box->isChecked());
  box->click();
  ASSERT_TRUE(std::filesystem::exists(entry));
  const std::string text = read_bytes(entry);
  EXPECT_NE(text.find(AUTOSTART_ARGUMENT), std::string::npos) << text;
  EXPECT_TRUE(autostart_registered());
  box->click();
  EXPECT_FALSE(std::filesystem::exists(entry));

  // A folder that cannot take the entry: said, and the switch stays off.
  config.set(blocker().string());
  box->click();
  EXPECT_FALSE(box->isChecked());
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].title, tr("PL", "autostart_error"));

  // Each switch is in the audit trail, and so is the one the system refused,
  // followed by its return to what holds.
  std::vector<std::string> switched;
  for (const AuditRow& row :
       load_audit_rows(default_data_dir() /
                       DailyStorage::day_file_name("KALDO8", local_date(local_now()),
                                                   DailyStorage::DayFile::audit))
           .rows)
    if (row.setting == "autostart") switched.push_back(row.old_value + ">" + row.new_value);
  EXPECT_EQ(switched, (std::vector<std::string>{"0>1", "1>0", "0>1", "1>0"}));
}
#endif

TEST_F(AppTest, LanguageSwitchGoesOnWhenTheSettingsCannotBeWritten) {
  Window w = make_window();
  local_app_data_.set(blocker().string());
  choose(*w, "language_combo", "EN");
  EXPECT_EQ(w->session().settings().language, "EN");
  ASSERT_EQ(entries(*w).size(), 1u);
  EXPECT_EQ(entries(*w)[0][1], tr("EN", "program_started"));
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].icon, MessageIcon::error);
  EXPECT_EQ(boxes_[0].title, tr("EN", "save_error"));
  EXPECT_NE(boxes_[0].body.find("blocked"), std::string::npos) << boxes_[0].body;
}

// A data folder that cannot take the audit trail: a change is refused with
// its reason and every control shows again what holds.
TEST_F(LiveTest, AChangeThatCannotBeRecordedIsRefusedAndTheControlsShowWhatHolds) {
  configured_.data_dir = (blocker() / "data").string();
  auto w = open_window();
  choose(*w, "interval_combo", "1 min");
  EXPECT_EQ(w->session().settings().interval_seconds, 5);
  EXPECT_EQ(part<QComboBox>(*w, "interval_combo")->currentText().toStdString(), "5 s");
  choose(*w, "language_combo", "DE");
  EXPECT_EQ(w->session().settings().language, "EN");
  EXPECT_EQ(part<QComboBox>(*w, "language_combo")->currentText().toStdString(), "EN");
  part<QCheckBox>(*w, "alarm_sound_box")->click();
  EXPECT_TRUE(w->session().settings().alarm_sound);
  EXPECT_TRUE(part<QCheckBox>(*w, "alarm_sound_box")->isChecked());
  ASSERT_EQ(boxes_.size(), 3u);
  for (const auto& box : boxes_) {
    EXPECT_EQ(box.title, tr("EN", "save_error"));
    EXPECT_EQ(box.body.rfind(tr("EN", "audit_refused") + ": ", 0), 0u) << box.body;
  }
  EXPECT_EQ(load_settings(), configured_);
}

TEST_F(LiveTest, ASwitchShowsTheThresholdsInTheNewLanguage) {
  configured_.alarms[2] = {true, -10.0, true, 80.0};
  configured_.language = "PL";
  auto w = open_window();
  choose(*w, "language_combo", "EN");
  const QTreeWidgetItem* s3 = table(*w)->topLevelItem(2);
  EXPECT_EQ(text(s3, 2), "-10.00 °C");
  EXPECT_EQ(text(s3, 3), "80.00 °C");
  EXPECT_EQ(text(table(*w)->topLevelItem(0), 2), "off");
}

TEST_F(AppTest, CloseStopsTheTimersAndTheWorker) {
  Window w = make_window();
  w->show();
  EXPECT_TRUE(w->close());
  EXPECT_FALSE(timer_active(*w, "queue_timer"));
  EXPECT_FALSE(timer_active(*w, "clock_timer"));
  EXPECT_TRUE(w->closed());
}

// Readings the worker posted just before the window closed (the close
// button, a termination signal, the window's end) are written before the
// files close, in order, past anything else still queued.
TEST_F(LiveTest, ClosingWritesTheReadingsStillInTheQueue) {
  for (const bool destroyed : {false, true}) {
    SCOPED_TRACE(destroyed ? "window destroyed" : "window closed");
    std::filesystem::remove_all(data_);
    // Whole seconds, as the rows keep them.
    const LocalTime at = std::chrono::floor<std::chrono::seconds>(local_now());
    auto w = open_window();
    w->show();
    connect(*w);
    feed(*w, reading(at));
    put(*w, Sampled{reading(at + std::chrono::seconds(1))});
    put(*w, PollWarning{1});
    put(*w, Sampled{reading(at + std::chrono::seconds(2))});
    if (destroyed)
      w.reset();
    else
      EXPECT_TRUE(w->close());

    const auto samples = load_day_samples(day_file(at));
    ASSERT_EQ(samples.size(), 3u);
    for (int i = 0; i < 3; ++i)
      EXPECT_EQ(samples[static_cast<std::size_t>(i)].timestamp, at + std::chrono::seconds(i));
  }
}

TEST_F(AppTest, TerminationSignalsCloseTheWindowFromTheEventLoop) {
  for (int sig : {SIGTERM, SIGINT}) {
    Window w = make_window();
    w->show();
    close_on_termination_signals(w.get(), [&w] { w->close_in_order(); });
    ASSERT_EQ(std::raise(sig), 0);
    EXPECT_TRUE(w->isVisible()) << "closed inside the signal handler";
    QElapsedTimer waited;
    waited.start();
    while (w->isVisible() && waited.elapsed() < 2000) QCoreApplication::processEvents();
    EXPECT_FALSE(w->isVisible()) << sig;
    EXPECT_FALSE(timer_active(*w, "clock_timer"));
  }
}

TEST_F(AppTest, ATerminationSignalEndsAnOpenPromptWithTheWindow) {
  MainWindow::Options options;
  options.port_lister = [] { return std::vector<std::string>{}; };
  options.monotonic = [this] { return clock_; };
  auto w = std::make_unique<MainWindow>(options);  // the platform's own boxes
  w->show();
  close_on_termination_signals(w.get(), [&w] { w->close_in_order(); });
  QTimer::singleShot(100, [] { std::raise(SIGTERM); });
  // Should the box survive, this ends it so the run cannot hang.
  const BoxRescue rescue;
  click(*w, "about_button");
  EXPECT_FALSE(rescue.rescued());
  EXPECT_TRUE(w->closed());
  EXPECT_FALSE(w->isVisible());
  EXPECT_FALSE(timer_active(*w, "clock_timer"));
}

}  // namespace
}  // namespace kaldo::testing
