// Alarm alerts in the window, offscreen with a fake clock: the taskbar
// flash, the tray icon and its notifications, the repeating sound, the
// acknowledge button and the tray menu, recorded instead of performed.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QMenu>

#include "app/alarm_notifier.h"
#include "live_fixture.h"

namespace kaldo::testing {
namespace {

// Records what the window asks of the desktop.
class RecordingAlerts : public AlertPlatform {
 public:
  struct Notice {
    std::string title;
    std::string body;
    AlertLevel level;
  };

  explicit RecordingAlerts(bool tray) : tray_(tray) {}
  bool has_tray() const override { return tray_; }
  void show_tray(AlertLevel level, const QString& tooltip) override {
    shown = true;
    this->level = level;
    this->tooltip = tooltip.toStdString();
    ++tray_updates;
  }
  void set_tray_menu(QMenu* menu, std::function<void()> on_click) override {
    this->menu = menu;
    click = std::move(on_click);
  }
  void hide_tray() override { shown = false; }
  void notify(const QString& title, const QString& body, AlertLevel level) override {
    notices.push_back({title.toStdString(), body.toStdString(), level});
  }
  void flash(QWidget*) override { ++flashes; }
  void beep() override { ++beeps; }

  bool shown = false;
  AlertLevel level = AlertLevel::none;
  std::string tooltip;
  int tray_updates = 0;
  QMenu* menu = nullptr;
  std::function<void()> click;
  std::vector<Notice> notices;
  int flashes = 0;
  int beeps = 0;

 private:
  bool tray_;
};

class AlertTest : public LiveTest {
 protected:
  void SetUp() override {
    LiveTest::SetUp();
    configured_.alarms[0] = {true, 2.0, true, 8.0};
    configured_.alarms[1] = {true, 2.0, true, 8.0};
  }

  std::unique_ptr<MainWindow> open_window(bool tray = true) {
    save_settings(configured_);
    platform_ = std::make_shared<RecordingAlerts>(tray);
    MainWindow::Options o = options();
    o.alerts = platform_;
    return std::make_unique<MainWindow>(o);
  }

  // A live reading with S1 and S2 at these temperatures, the rest at 5 °C.
  static StateSnapshot at(double s1, double s2 = 5.0) {
    StateSnapshot s = reading();
    s.readings = eight_readings({s1, s2, 5, 5, 5, 5, 5, 5});
    return s;
  }
  static void feed_at(MainWindow& w, double s1, double s2 = 5.0) { feed(w, at(s1, s2)); }

  // Seconds pass, one tick each.
  void wait(MainWindow& w, int seconds) {
    for (int i = 0; i < seconds; ++i) {
      clock_ += 1.0;
      w.session().tick();
    }
  }

  static bool acknowledge_shown(const MainWindow& w) {
    return part<QPushButton>(w, "acknowledge_button")->isVisibleTo(&w);
  }
  static QAction* action(const MainWindow& w, const char* name) { return part<QAction>(w, name); }

  std::string tooltip(const std::vector<std::string>& lines) const {
    std::string text = APP_NAME;
    for (const auto& line : lines) text += "\n" + line;
    return text;
  }

  std::shared_ptr<RecordingAlerts> platform_;
};

TEST_F(AlertTest, AnAlarmAlertsUntilAcknowledgedAndASecondStartsAgain) {
  auto w = open_window();
  connect(*w);
  feed_at(*w, 5.0);
  EXPECT_TRUE(platform_->shown);
  EXPECT_EQ(platform_->level, AlertLevel::none);
  EXPECT_EQ(platform_->tooltip, tooltip({tr("EN", "tray_no_alarms")}));
  EXPECT_FALSE(acknowledge_shown(*w));
  EXPECT_FALSE(action(*w, "tray_acknowledge")->isEnabled());

  // S1 crosses its high threshold: flash, notification, sound, red tray.
  feed_at(*w, 9.5);
  EXPECT_EQ(platform_->flashes, 1);
  EXPECT_EQ(platform_->beeps, 1);
  ASSERT_EQ(platform_->notices.size(), 1u);
  EXPECT_EQ(platform_->notices[0].title, "S1: " + tr("EN", "alarm_high"));
  EXPECT_EQ(platform_->notices[0].body,
            tr("EN", "alert_high_body", {{"reading", "9.50 °C"}, {"threshold", "8.00 °C"}}));
  EXPECT_EQ(platform_->notices[0].level, AlertLevel::red);
  EXPECT_EQ(platform_->level, AlertLevel::red);
  EXPECT_EQ(platform_->tooltip, tooltip({tr("EN", "alarm_high") + ": S1"}));
  EXPECT_TRUE(acknowledge_shown(*w));
  EXPECT_TRUE(action(*w, "tray_acknowledge")->isEnabled());

  // The same alarm in the next sample is no new one; the sound repeats
  // every ten seconds, with a flash to remind.
  feed_at(*w, 9.8);
  EXPECT_EQ(platform_->notices.size(), 1u);
  wait(*w, 9);
  EXPECT_EQ(platform_->beeps, 1);
  wait(*w, 1);
  EXPECT_EQ(platform_->beeps, 2);
  EXPECT_EQ(platform_->flashes, 2);
  wait(*w, 10);
  EXPECT_EQ(platform_->beeps, 3);

  // Acknowledged: silence, the button goes, the tray stays red, the list
  // says when and who; the alarm file gets the acknowledgement, the data
  // file nothing.
  const auto rows_before = lines_of(day_file());
  const auto alarm_rows_before = lines_of(day_file(local_now(), DailyStorage::DayFile::alarms));
  click(*w, "acknowledge_button");
  EXPECT_FALSE(acknowledge_shown(*w));
  EXPECT_FALSE(action(*w, "tray_acknowledge")->isEnabled());
  EXPECT_EQ(entries(*w)[0], (std::vector<std::string>{
                                "—", tr("EN", "alarms_acknowledged", {{"alarms", "S1"}}), "info"}));
  EXPECT_EQ(text(events(*w)->topLevelItem(0), 0).size(), 8u);  // hh:mm:ss
  wait(*w, 60);
  EXPECT_EQ(platform_->beeps, 3);
  EXPECT_EQ(platform_->flashes, 3);
  EXPECT_EQ(platform_->level, AlertLevel::red);
  EXPECT_EQ(lines_of(day_file()), rows_before);
  auto alarm_rows = lines_of(day_file(local_now(), DailyStorage::DayFile::alarms));
  ASSERT_EQ(alarm_rows.size(), alarm_rows_before.size() + 1);
  EXPECT_NE(alarm_rows.back().find(";;POTWIERDZENIE;;;Alarmy potwierdzone: S1 ALARM_GORNY. Kto: "
                                   "Anna Test. Komentarz: Door closed"),
            std::string::npos)
      << alarm_rows.back();
  EXPECT_EQ(
      entries(*w)[1],
      (std::vector<std::string>{
          "—", tr("EN", "rec_acknowledged_by", {{"who", "Anna Test"}, {"comment", "Door closed"}}),
          "info"}));
  ASSERT_EQ(ack_requests_.size(), 1u);
  EXPECT_EQ(ack_requests_[0].alarms, std::vector<std::string>{"S1: " + tr("EN", "alarm_high")});
  EXPECT_EQ(ack_refusals_[0], std::nullopt);

  // A second alarm starts everything again.
  feed_at(*w, 9.5, 1.0);
  EXPECT_EQ(platform_->flashes, 4);
  EXPECT_EQ(platform_->beeps, 4);
  ASSERT_EQ(platform_->notices.size(), 2u);
  EXPECT_EQ(platform_->notices[1].title, "S2: " + tr("EN", "alarm_low"));
  EXPECT_EQ(platform_->notices[1].body,
            tr("EN", "alert_low_body", {{"reading", "1.00 °C"}, {"threshold", "2.00 °C"}}));
  EXPECT_EQ(platform_->tooltip,
            tooltip({tr("EN", "alarm_high") + ": S1", tr("EN", "alarm_low") + ": S2"}));
  EXPECT_TRUE(acknowledge_shown(*w));
  wait(*w, 10);
  EXPECT_EQ(platform_->beeps, 5);

  // From the tray menu this time; only the waiting one is listed.
  action(*w, "tray_acknowledge")->trigger();
  EXPECT_FALSE(acknowledge_shown(*w));
  EXPECT_EQ(entries(*w)[0][1], tr("EN", "alarms_acknowledged", {{"alarms", "S2"}}));
  wait(*w, 30);
  EXPECT_EQ(platform_->beeps, 5);
}

// Alarms that clear unacknowledged stop the signal but wait, amber, until
// someone acknowledges them; then the tray turns green.
TEST_F(AlertTest, ClearingStopsTheSignalAndTheAlarmWaitsUntilAcknowledged) {
  auto w = open_window();
  connect(*w);
  feed_at(*w, 9.5, 1.0);
  EXPECT_EQ(platform_->notices.size(), 2u);  // one per alarm
  EXPECT_EQ(platform_->beeps, 1);            // one signal for both
  const std::string cleared = " (" + tr("EN", "ack_cleared") + ")";
  feed_at(*w, 5.0, 1.0);  // S1 back in range
  EXPECT_EQ(platform_->tooltip,
            tooltip({tr("EN", "alarm_high") + cleared + ": S1", tr("EN", "alarm_low") + ": S2"}));
  EXPECT_TRUE(acknowledge_shown(*w));
  feed_at(*w, 5.0, 5.0);
  EXPECT_TRUE(acknowledge_shown(*w));
  EXPECT_TRUE(action(*w, "tray_acknowledge")->isEnabled());
  EXPECT_EQ(platform_->level, AlertLevel::amber);
  wait(*w, 30);
  EXPECT_EQ(platform_->beeps, 1);
  EXPECT_EQ(platform_->flashes, 1);
  // No acknowledgement was made, so none is listed.
  for (const auto& entry : entries(*w)) EXPECT_EQ(entry[1].find("acknowledged"), std::string::npos);

  click(*w, "acknowledge_button");
  ASSERT_EQ(ack_requests_.size(), 1u);
  EXPECT_EQ(ack_requests_[0].alarms,
            (std::vector<std::string>{"S1: " + tr("EN", "alarm_high") + cleared,
                                      "S2: " + tr("EN", "alarm_low") + cleared}));
  EXPECT_FALSE(acknowledge_shown(*w));
  EXPECT_EQ(platform_->level, AlertLevel::none);
  EXPECT_EQ(platform_->tooltip, tooltip({tr("EN", "tray_no_alarms")}));
  EXPECT_EQ(entries(*w)[0][1], tr("EN", "alarms_acknowledged", {{"alarms", "S1, S2"}}));
}

// The dialog's answer that the session refuses keeps everything waiting and
// says why; the name given last is offered the next time.
TEST_F(AlertTest, ARefusedAcknowledgementChangesNothingAndTheNameIsOfferedNextTime) {
  auto w = open_window();
  connect(*w);
  feed_at(*w, 9.5);
  const struct {
    std::string who;
    std::string comment;
    std::string refusal;
  } refused[] = {
      {"Anna Test", "  ", tr("EN", "ack_no_comment")},
      {"", "Door closed", tr("EN", "ack_no_name")},
      {"Anna\nTest", "Door closed", tr("EN", "ack_name_bad")},
      {std::string(61, 'a'), "Door closed", tr("EN", "ack_name_too_long", {{"max", "60"}})},
  };
  for (const auto& r : refused) {
    SCOPED_TRACE(r.who + " / " + r.comment);
    ack_who_ = r.who;
    ack_comment_ = r.comment;
    click(*w, "acknowledge_button");
    ASSERT_FALSE(ack_refusals_.empty());
    EXPECT_EQ(ack_refusals_.back(), r.refusal);
    EXPECT_TRUE(acknowledge_shown(*w));
  }
  EXPECT_EQ(ack_requests_.back().name, "");
  ack_who_ = "  Jan \"JK\" Kowalski; shift 2 ";
  ack_comment_ = "Door shut; stock moved";
  click(*w, "acknowledge_button");
  EXPECT_EQ(ack_refusals_.back(), std::nullopt);
  EXPECT_FALSE(acknowledge_shown(*w));
  EXPECT_EQ(w->session().settings().acknowledged_by, "Jan \"JK\" Kowalski; shift 2");
  feed_at(*w, 5.0);
  feed_at(*w, 9.5);
  click(*w, "acknowledge_button");
  EXPECT_EQ(ack_requests_.back().name, "Jan \"JK\" Kowalski; shift 2");
}

TEST_F(AlertTest, AMissingOrUnreadableProbeIsAnAmberAlarm) {
  auto w = open_window();
  connect(*w);
  feed_at(*w, 5.0);
  StateSnapshot s = at(5.0);
  s.readings.set(2, std::nullopt, false, false);  // S3 gone
  s.readings.set(3, 20.0, true, false);           // S4 not valid
  feed(*w, s);
  EXPECT_EQ(platform_->level, AlertLevel::amber);
  ASSERT_EQ(platform_->notices.size(), 2u);
  EXPECT_EQ(platform_->notices[0].title, "S3: " + tr("EN", "missing_probe"));
  EXPECT_EQ(platform_->notices[0].body, tr("EN", "missing_event"));
  EXPECT_EQ(platform_->notices[1].title, "S4: " + tr("EN", "read_error"));
  EXPECT_EQ(platform_->notices[1].body, tr("EN", "read_error_event"));
  EXPECT_EQ(platform_->notices[1].level, AlertLevel::amber);
  EXPECT_EQ(platform_->beeps, 1);
}

TEST_F(AlertTest, ALostInstrumentAlertsWhileLoggingOnly) {
  auto w = open_window();
  connect(*w);
  feed_at(*w, 9.5);
  click(*w, "acknowledge_button");
  put(*w, Disconnected{"lost"});
  w->session().pump();
  EXPECT_EQ(platform_->flashes, 2);
  EXPECT_EQ(platform_->beeps, 2);
  ASSERT_EQ(platform_->notices.size(), 2u);
  EXPECT_EQ(platform_->notices[1].title, tr("EN", "lost_state"));
  EXPECT_EQ(platform_->notices[1].body, tr("EN", "lost_footer"));
  // Its probes' state is not known while it is gone.
  EXPECT_EQ(platform_->tooltip, tooltip({tr("EN", "lost_state")}));
  EXPECT_TRUE(acknowledge_shown(*w));
  wait(*w, 10);
  EXPECT_EQ(platform_->beeps, 3);
  click(*w, "acknowledge_button");
  EXPECT_EQ(entries(*w)[0][1], tr("EN", "lost_acknowledged"));
  wait(*w, 20);
  EXPECT_EQ(platform_->beeps, 3);

  // Found again with S1 still hot: announced anew.
  connect(*w);
  EXPECT_EQ(platform_->level, AlertLevel::none);
  feed_at(*w, 9.5);
  EXPECT_EQ(platform_->notices.size(), 3u);
  EXPECT_EQ(platform_->beeps, 4);

  // Stopped, a loss is nothing to alert about: the stop, acknowledged, is
  // what stands.
  click(*w, "acknowledge_button");
  click(*w, "toggle_button");
  ASSERT_EQ(platform_->notices.size(), 4u);
  EXPECT_EQ(platform_->notices[3].title, tr("EN", "not_saving_state"));
  click(*w, "acknowledge_button");
  EXPECT_EQ(platform_->beeps, 5);
  put(*w, Disconnected{"lost"});
  w->session().pump();
  wait(*w, 20);
  EXPECT_EQ(platform_->beeps, 5);
  EXPECT_EQ(platform_->notices.size(), 4u);
  EXPECT_EQ(platform_->level, AlertLevel::amber);
  EXPECT_EQ(platform_->tooltip, tooltip({tr("EN", "not_saving_state")}));
  EXPECT_FALSE(acknowledge_shown(*w));
}

// Nothing being saved while an instrument is in use reaches the desktop like
// a probe's alarm: amber for a stop, red for rows that cannot be written.
TEST_F(AlertTest, NothingBeingSavedIsAnnouncedWithItsReason) {
  const struct {
    bool folder_blocked;
    const char* body;
    AlertLevel level;
  } cases[] = {{false, "not_saving_stopped_body", AlertLevel::amber},
               {true, "not_saving_error_body", AlertLevel::red}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    configured_.data_dir = (c.folder_blocked ? blocker() / "data" : data_).string();
    auto w = open_window();
    connect(*w);
    feed_at(*w, 5.0);
    if (!c.folder_blocked) click(*w, "toggle_button");
    ASSERT_EQ(platform_->notices.size(), 1u);
    EXPECT_EQ(platform_->notices[0].title, tr("EN", "not_saving_state"));
    EXPECT_EQ(platform_->notices[0].body, tr("EN", c.body));
    EXPECT_EQ(platform_->notices[0].level, c.level);
    EXPECT_EQ(platform_->level, c.level);
    EXPECT_EQ(platform_->tooltip, tooltip({tr("EN", "not_saving_state")}));
    EXPECT_EQ(platform_->beeps, 1);
    EXPECT_TRUE(acknowledge_shown(*w));
    click(*w, "acknowledge_button");
    EXPECT_EQ(entries(*w)[0][1], tr("EN", "not_saving_acknowledged"));
  }
}

TEST_F(AlertTest, DemoModeNeverAlerts) {
  // Thresholds every demo reading crosses, and a loss report in demo mode.
  for (auto& a : configured_.alarms) a = {true, 150.0, true, -50.0};
  auto w = open_window();
  wait(*w, 60);
  put(*w, Disconnected{"lost"});
  w->session().pump();
  wait(*w, 20);
  EXPECT_EQ(w->session().state().connection, Connection::demo);
  EXPECT_EQ(platform_->flashes, 0);
  EXPECT_EQ(platform_->beeps, 0);
  EXPECT_TRUE(platform_->notices.empty());
  EXPECT_EQ(platform_->level, AlertLevel::none);
  EXPECT_FALSE(acknowledge_shown(*w));
}

TEST_F(AlertTest, TheSoundSwitchIsKeptAndSilencesOnlyTheSound) {
  auto w = open_window();
  auto* box = part<QCheckBox>(*w, "alarm_sound_box");
  EXPECT_TRUE(box->isChecked());
  box->click();
  EXPECT_FALSE(w->session().settings().alarm_sound);
  EXPECT_FALSE(load_settings().alarm_sound);

  connect(*w);
  feed_at(*w, 9.5);
  EXPECT_EQ(platform_->beeps, 0);
  EXPECT_EQ(platform_->flashes, 1);
  EXPECT_EQ(platform_->notices.size(), 1u);
  EXPECT_TRUE(acknowledge_shown(*w));

  box->click();  // on again: the next repeat sounds
  EXPECT_TRUE(load_settings().alarm_sound);
  wait(*w, 10);
  EXPECT_EQ(platform_->beeps, 1);

  // Not kept: a box says so, and the choice holds for this run.
  local_app_data_.set(blocker().string());
  box->click();
  EXPECT_FALSE(w->session().settings().alarm_sound);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].title, tr("EN", "save_error"));

  // A new window starts with the stored choice.
  local_app_data_.set((root_ / "local").string());
  configured_.alarm_sound = false;
  auto again = open_window();
  EXPECT_FALSE(part<QCheckBox>(*again, "alarm_sound_box")->isChecked());
}

TEST_F(AlertTest, MinimisedToTheTrayItKeepsLoggingAndTheMenuBringsItBack) {
  auto w = open_window();
  w->show();
  connect(*w);
  feed_at(*w, 5.0);
  w->showMinimized();
  QCoreApplication::processEvents();
  EXPECT_FALSE(w->isVisible());
  EXPECT_FALSE(w->closed());

  feed_at(*w, 5.5);
  EXPECT_EQ(shown(*w, "measurements_text"), "2");
  feed_at(*w, 9.5);
  EXPECT_EQ(platform_->notices.size(), 1u);

  action(*w, "tray_open")->trigger();
  EXPECT_TRUE(w->isVisible());
  EXPECT_FALSE(w->isMinimized());
  w->showMinimized();
  QCoreApplication::processEvents();
  ASSERT_TRUE(platform_->click);
  platform_->click();  // a click on the icon
  EXPECT_TRUE(w->isVisible());

  EXPECT_EQ(platform_->menu, part<QMenu>(*w, "tray_menu"));
  const auto menu_texts = [&] {
    std::vector<std::string> texts;
    for (QAction* a : platform_->menu->actions())
      if (!a->isSeparator()) texts.push_back(a->text().toStdString());
    return texts;
  };
  EXPECT_EQ(menu_texts(), (std::vector<std::string>{tr("EN", "tray_open"), tr("EN", "acknowledge"),
                                                    tr("EN", "tray_close")}));
  // A language switch: the menu and the tooltip follow; the button stays.
  choose(*w, "language_combo", "PL");
  EXPECT_EQ(menu_texts(), (std::vector<std::string>{tr("PL", "tray_open"), tr("PL", "acknowledge"),
                                                    tr("PL", "tray_close")}));
  EXPECT_EQ(platform_->tooltip, tooltip({tr("PL", "alarm_high") + ": S1"}));
  EXPECT_TRUE(acknowledge_shown(*w));
  EXPECT_EQ(part<QPushButton>(*w, "acknowledge_button")->text().toStdString(),
            tr("PL", "acknowledge"));

  // Close from the tray closes the program, like the window's close button
  // and after the same question.
  w->showMinimized();
  QCoreApplication::processEvents();
  answer_with("PL", "leave_stop_close");
  action(*w, "tray_close")->trigger();
  ASSERT_EQ(choices_.size(), 1u);
  EXPECT_EQ(choices_[0].title, tr("PL", "leave_title"));
  EXPECT_TRUE(w->closed());
  EXPECT_FALSE(timer_active(*w, "clock_timer"));
  EXPECT_FALSE(platform_->shown);
}

TEST_F(AlertTest, WithoutATrayEverythingElseWorks) {
  auto w = open_window(false);
  w->show();
  connect(*w);
  feed_at(*w, 9.5);
  EXPECT_EQ(platform_->flashes, 1);
  EXPECT_EQ(platform_->beeps, 1);
  EXPECT_TRUE(platform_->notices.empty());
  EXPECT_EQ(platform_->tray_updates, 0);
  EXPECT_TRUE(acknowledge_shown(*w));
  click(*w, "acknowledge_button");
  EXPECT_EQ(entries(*w)[0][1], tr("EN", "alarms_acknowledged", {{"alarms", "S1"}}));
  // Minimised, it stays in the taskbar: nothing would bring it back.
  w->showMinimized();
  QCoreApplication::processEvents();
  EXPECT_TRUE(w->isVisible());
}

TEST_F(AlertTest, TheAlarmControlsFitAtTheMinimumSizeInEveryLanguage) {
  auto w = open_window();
  w->show();
  connect(*w);
  const auto left_of = [&](const QWidget* part) { return part->mapTo(w.get(), QPoint(0, 0)).x(); };
  const auto right_of = [&](const QWidget* part) { return left_of(part) + part->width(); };
  const auto top_of = [&](const QWidget* part) { return part->mapTo(w.get(), QPoint(0, 0)).y(); };
  for (const auto code : LANGUAGES) {
    SCOPED_TRACE(std::string(code));
    feed_at(*w, 5.0);
    choose(*w, "language_combo", QString::fromLatin1(code.data(), static_cast<int>(code.size())));
    w->resize(w->minimumSize());
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    ASSERT_EQ(w->size(), QSize(1050, 600));
    const int list_top = top_of(events(*w));

    feed_at(*w, 9.5);
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    const QWidget* acknowledge = part<QPushButton>(*w, "acknowledge_button");
    ASSERT_TRUE(acknowledge->isVisible());
    EXPECT_GE(acknowledge->width(), acknowledge->sizeHint().width());
    EXPECT_LE(right_of(acknowledge), right_of(events(*w)));
    EXPECT_LT(top_of(acknowledge), list_top);
    EXPECT_EQ(top_of(events(*w)), list_top);  // the list stays put

    const QWidget* sound = part<QCheckBox>(*w, "alarm_sound_box");
    EXPECT_GE(sound->width(), sound->sizeHint().width());
    EXPECT_LE(right_of(sound), w->width());
    click(*w, "acknowledge_button");
  }
}

TEST_F(LiveTest, TheDesktopsOwnAlertsWorkWhereThereIsNoTray) {
  configured_.alarms[0] = {false, 0.0, true, 8.0};
  auto w = open_window();  // offscreen: no tray
  w->show();
  connect(*w);
  StateSnapshot hot = reading();
  hot.readings.set(0, 9.5, true, true);
  feed(*w, hot);
  ASSERT_TRUE(part<QPushButton>(*w, "acknowledge_button")->isVisibleTo(w.get()));
  click(*w, "acknowledge_button");
  EXPECT_FALSE(part<QPushButton>(*w, "acknowledge_button")->isVisibleTo(w.get()));
  w->showMinimized();
  QCoreApplication::processEvents();
  EXPECT_TRUE(w->isVisible());
  EXPECT_TRUE(w->close());
}

}  // namespace
}  // namespace kaldo::testing
