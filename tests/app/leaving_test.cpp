// Leaving while an instrument is logged: the close question (asked or not,
// with or without a tray), what each answer does, the stop question, and the
// ends from outside (termination signals, the desktop session's end) that
// never ask and are never held up by a question that is open.
#include "app/leaving.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QSessionManager>
#include <csignal>

#include "app/alarm_notifier.h"
#include "app/signal_bridge.h"
#include "live_fixture.h"
#include "storage/day_reader.h"
#include "storage/folder_lock.h"

namespace kaldo::testing {
namespace {

namespace fs = std::filesystem;

// A desktop with or without a tray that alerts no one.
class QuietAlerts : public AlertPlatform {
 public:
  explicit QuietAlerts(bool tray) : tray_(tray) {}
  bool has_tray() const override { return tray_; }
  void show_tray(AlertLevel, const QString&) override {}
  void set_tray_menu(QMenu*, std::function<void()>) override {}
  void hide_tray() override {}
  void notify(const QString&, const QString&, AlertLevel) override {}
  void flash(QWidget*) override {}
  void beep() override {}

 private:
  bool tray_;
};

// Keeps a Quit sent in a test from the application, which would end every
// modal loop of the tests after it. Filters run newest first: installed
// before the window, this one runs after the window's.
class SwallowQuit : public QObject {
 public:
  SwallowQuit() { qApp->installEventFilter(this); }
  ~SwallowQuit() override { qApp->removeEventFilter(this); }
  bool eventFilter(QObject*, QEvent* event) override { return event->type() == QEvent::Quit; }
};

enum class Logged { demo, stopped, connected, lost };

const char* name_of(Logged logged) {
  switch (logged) {
    case Logged::demo:
      return "demo";
    case Logged::stopped:
      return "stopped";
    case Logged::connected:
      return "logging, connected";
    case Logged::lost:
      return "logging, instrument lost";
  }
  return "";
}

class LeaveTest : public LiveTest {
 protected:
  std::unique_ptr<MainWindow> open_window(bool tray, Logged logged = Logged::connected) {
    save_settings(configured_);
    MainWindow::Options o = options();
    o.alerts = std::make_shared<QuietAlerts>(tray);
    auto w = std::make_unique<MainWindow>(o);
    w->show();
    if (logged == Logged::demo) return w;
    connect(*w);
    feed(*w, reading());
    if (logged == Logged::stopped) w->session().stop_logging();
    if (logged == Logged::lost) {
      put(*w, Disconnected{"lost"});
      w->session().pump();
    }
    return w;
  }

  fs::path lock_file() const { return data_ / std::string(FolderLock::FILE_NAME); }

  // Closed in order: the timers stopped, the session shut down, the readings
  // still queued on disk and the data folder given up.
  void expect_closed_in_order(const MainWindow& w, std::size_t rows) {
    EXPECT_TRUE(w.closed());
    EXPECT_FALSE(w.isVisible());
    EXPECT_FALSE(timer_active(w, "clock_timer"));
    EXPECT_TRUE(w.session().is_shut_down());
    EXPECT_EQ(load_day_samples(day_file()).size(), rows);
    EXPECT_FALSE(fs::exists(lock_file()));
  }

  // Still open and logging: a reading is written.
  void expect_still_logging(MainWindow& w, std::size_t rows_before) {
    EXPECT_FALSE(w.closed());
    EXPECT_TRUE(timer_active(w, "clock_timer"));
    EXPECT_TRUE(w.session().state().logging);
    feed(w, reading());
    EXPECT_EQ(load_day_samples(day_file()).size(), rows_before + 1);
  }
};

TEST_F(LeaveTest, ClosingAsksOnlyWhileAnInstrumentIsLogged) {
  const struct {
    Logged logged;
    bool tray;
    std::vector<const char*> answers;  // empty: nothing asked
    int default_answer;
  } cases[] = {
      {Logged::demo, true, {}, 0},
      {Logged::demo, false, {}, 0},
      {Logged::stopped, true, {}, 0},
      {Logged::stopped, false, {}, 0},
      {Logged::connected, true, {"leave_minimise", "leave_stop_close", "cancel"}, 0},
      {Logged::connected, false, {"leave_stop_close", "cancel"}, 1},
      {Logged::lost, true, {"leave_minimise", "leave_stop_close", "cancel"}, 0},
      {Logged::lost, false, {"leave_stop_close", "cancel"}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(name_of(c.logged)) + (c.tray ? ", tray" : ", no tray"));
    choices_.clear();
    fs::remove_all(data_);
    configured_.language = "PL";
    auto w = open_window(c.tray, c.logged);
    choice_answer_ = [](const ChoiceRequest& r) { return r.cancel_answer; };
    const bool closed = w->close();
    if (c.answers.empty()) {
      EXPECT_TRUE(closed);
      EXPECT_TRUE(w->closed());
      EXPECT_TRUE(choices_.empty());
      continue;
    }
    EXPECT_FALSE(closed);
    ASSERT_EQ(choices_.size(), 1u);
    const ChoiceRequest& asked = choices_[0];
    EXPECT_EQ(asked.title, tr("PL", "leave_title"));
    EXPECT_EQ(asked.body.rfind(tr("PL", "stop_recording_question"), 0), 0u);
    EXPECT_EQ(asked.body.find(tr("PL", "leave_tray_note")) != std::string::npos, c.tray);
    std::vector<std::string> expected;
    for (const char* key : c.answers) expected.push_back(tr("PL", key));
    EXPECT_EQ(asked.answers, expected);
    EXPECT_EQ(asked.default_answer, c.default_answer);
    EXPECT_EQ(asked.cancel_answer, static_cast<int>(expected.size()) - 1);
  }
}

TEST_F(LeaveTest, MinimisedToTheTrayItGoesOnLogging) {
  auto w = open_window(true);
  answer_with("EN", "leave_minimise");
  EXPECT_FALSE(w->close());
  EXPECT_FALSE(w->isVisible());
  expect_still_logging(*w, 1);
  // Back from the tray, and asked again at the next close.
  w->bring_forward();
  EXPECT_TRUE(w->isVisible());
  answer_with("EN", "cancel");
  EXPECT_FALSE(w->close());
  EXPECT_EQ(choices_.size(), 2u);
}

TEST_F(LeaveTest, StopAndCloseClosesInOrder) {
  for (const bool tray : {true, false}) {
    SCOPED_TRACE(tray ? "tray" : "no tray");
    fs::remove_all(data_);
    auto w = open_window(tray);
    put(*w, Sampled{reading()});  // posted just before the close
    answer_with("EN", "leave_stop_close");
    EXPECT_TRUE(w->close());
    expect_closed_in_order(*w, 2);
  }
}

TEST_F(LeaveTest, CancelledNothingChanges) {
  for (const bool tray : {true, false}) {
    SCOPED_TRACE(tray ? "tray" : "no tray");
    fs::remove_all(data_);
    auto w = open_window(tray);
    // Escape, the box's own close button, or an answer it did not offer.
    for (const int index : {-1, 7}) {
      choice_answer_ = [index](const ChoiceRequest& r) {
        return index < 0 ? r.cancel_answer : index;
      };
      EXPECT_FALSE(w->close());
      EXPECT_TRUE(w->isVisible());
    }
    EXPECT_TRUE(fs::exists(lock_file()));
    expect_still_logging(*w, 1);
  }
}

TEST_F(LeaveTest, StoppingAsksAndStartingDoesNot) {
  configured_.language = "PL";
  auto w = open_window(true);
  choice_answer_ = [](const ChoiceRequest& r) { return r.cancel_answer; };
  click(*w, "toggle_button");
  ASSERT_EQ(choices_.size(), 1u);
  const ChoiceRequest& asked = choices_[0];
  EXPECT_EQ(asked.title, tr("PL", "stop_title"));
  EXPECT_EQ(asked.body.rfind(tr("PL", "stop_recording_question"), 0), 0u);
  EXPECT_EQ(asked.answers, (std::vector<std::string>{tr("PL", "stop_answer"), tr("PL", "cancel")}));
  EXPECT_EQ(asked.default_answer, 1);
  EXPECT_EQ(asked.cancel_answer, 1);
  EXPECT_TRUE(w->session().state().logging);

  answer_with("PL", "stop_answer");
  click(*w, "toggle_button");
  EXPECT_FALSE(w->session().state().logging);
  EXPECT_EQ(entries(*w)[0][1], tr("PL", "logging_stopped_event"));

  click(*w, "toggle_button");
  EXPECT_TRUE(w->session().state().logging);
  EXPECT_EQ(choices_.size(), 2u);
}

TEST_F(LeaveTest, StoppingDemoReadingsAsksNothing) {
  auto w = open_window(true, Logged::demo);
  click(*w, "toggle_button");
  EXPECT_FALSE(w->session().state().logging);
  EXPECT_TRUE(choices_.empty());
}

// The signal, the session manager's request, the application's end and a
// quit asked from outside (taskkill's WM_CLOSE to the tray's window), each
// while logging: no question, and the close is the orderly one.
TEST_F(LeaveTest, EndsFromOutsideAskNothingAndCloseInOrder) {
  const std::function<void(MainWindow&)> ends[] = {
      [](MainWindow& w) {
        close_on_termination_signals(&w, [&w] { w.close_in_order(); });
        ASSERT_EQ(std::raise(SIGTERM), 0);
        QElapsedTimer waited;
        waited.start();
        while (!w.closed() && waited.elapsed() < 2000) QCoreApplication::processEvents();
      },
      [](MainWindow&) {
        auto* manager = qApp->findChild<QSessionManager*>();
        ASSERT_NE(manager, nullptr);
        emit qApp->commitDataRequest(*manager);
        EXPECT_FALSE(manager->isPhase2());
      },
      [](MainWindow&) { QMetaObject::invokeMethod(qApp, "aboutToQuit", Qt::DirectConnection); },
      [](MainWindow&) {
        QEvent quit(QEvent::Quit);
        QCoreApplication::sendEvent(qApp, &quit);
      },
  };
  const char* names[] = {"SIGTERM", "commitDataRequest", "aboutToQuit", "Quit"};
  const SwallowQuit swallow;
  for (std::size_t i = 0; i < std::size(ends); ++i) {
    SCOPED_TRACE(names[i]);
    fs::remove_all(data_);
    choices_.clear();
    auto w = open_window(true);
    put(*w, Sampled{reading()});
    ends[i](*w);
    EXPECT_TRUE(choices_.empty());
    expect_closed_in_order(*w, 2);
  }
}

// A second close while the question is open stacks no second question and
// leaves the first one's answer in force; an end from outside while it is
// open closes in order, whatever the question then returns.
TEST_F(LeaveTest, AQuestionThatIsOpenTakesNoSecondAndGivesWayToAnEndFromOutside) {
  {
    SCOPED_TRACE("second close");
    auto w = open_window(true);
    choice_answer_ = [&w](const ChoiceRequest& r) {
      EXPECT_TRUE(w->close());  // Qt reports a close already under way as done
      return r.cancel_answer;
    };
    EXPECT_FALSE(w->close());
    EXPECT_EQ(choices_.size(), 1u);
    EXPECT_TRUE(w->isVisible());
    expect_still_logging(*w, 1);
  }
  {
    SCOPED_TRACE("session end");
    fs::remove_all(data_);
    choices_.clear();
    auto w = open_window(true);
    put(*w, Sampled{reading()});
    choice_answer_ = [&w](const ChoiceRequest& r) {
      w->close_in_order();
      return r.cancel_answer;  // what the box that was ended returns
    };
    EXPECT_TRUE(w->close());
    EXPECT_EQ(choices_.size(), 1u);
    expect_closed_in_order(*w, 2);
  }
}

// The real box, ended by SIGTERM while it waits for an answer.
TEST_F(LeaveTest, ATerminationSignalEndsTheOpenCloseQuestion) {
  save_settings(configured_);
  MainWindow::Options o = options();
  o.ask_choice = nullptr;  // the platform's own box
  auto w = std::make_unique<MainWindow>(o);
  w->show();
  connect(*w);
  feed(*w, reading());
  close_on_termination_signals(w.get(), [&w] { w->close_in_order(); });
  bool opened = false;
  QTimer::singleShot(100, [&opened] {
    for (QWidget* top : QApplication::topLevelWidgets())
      if (auto* box = qobject_cast<QMessageBox*>(top); box && box->isVisible()) opened = true;
    std::raise(SIGTERM);
  });
  const BoxRescue rescue;
  EXPECT_TRUE(w->close());
  EXPECT_TRUE(opened);
  EXPECT_FALSE(rescue.rescued());
  expect_closed_in_order(*w, 1);
}

}  // namespace
}  // namespace kaldo::testing
