// The window from the keyboard: every toolbar action and the acknowledge
// button has its shortcut, named in its tooltip in every language, and the
// key does what a click does; Tab reaches the chart.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QSet>
#include <QTest>
#include <functional>

#include "app/alarm_dialog.h"
#include "app/shortcuts.h"
#include "app_fixture.h"

namespace kaldo::testing {
namespace {

const char* const BUTTONS[][2] = {
    {"toggle_button", "toggle"},
    {"alarms_button", "alarms"},
    {"choose_folder_button", "choose_folder"},
    {"save_as_button", "save_as"},
    {"history_button", "history"},
    {"open_folder_button", "open_folder"},
    {"about_button", "about"},
    {"acknowledge_button", "acknowledge"},
};

TEST_F(AppTest, EveryActionHasItsOwnShortcutNamedInItsTooltip) {
  auto w = make_window();
  w->show();
  for (const auto code : LANGUAGES) {
    SCOPED_TRACE(std::string(code));
    choose(*w, "language_combo", QString::fromLatin1(code.data(), static_cast<int>(code.size())));
    QSet<QString> seen;
    for (const auto& [name, action] : BUTTONS) {
      SCOPED_TRACE(name);
      const QPushButton* button = part<QPushButton>(*w, name);
      const QKeySequence keys = shortcut_for(action);
      ASSERT_FALSE(keys.isEmpty());
      EXPECT_EQ(button->shortcut(), keys);
      EXPECT_FALSE(seen.contains(keys.toString())) << keys.toString().toStdString();
      seen.insert(keys.toString());
      const QString tip = button->toolTip();
      EXPECT_TRUE(tip.endsWith(" (" + keys.toString(QKeySequence::NativeText) + ")"))
          << tip.toStdString();
      // The tooltip starts with the button's text, without its "…".
      QString text = button->text();
      if (text.endsWith(QChar(0x2026))) text.chop(1);
      EXPECT_TRUE(tip.startsWith(text)) << tip.toStdString();
    }
  }
}

TEST_F(AppTest, EachShortcutDoesWhatItsButtonDoes) {
  folder_answer_ = std::nullopt;  // the folder prompt is cancelled
  auto w = make_window();
  w->show();
  QApplication::setActiveWindow(w.get());
  ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
  // A shortcut clicks its button as the mouse would, once the button's
  // short pressed look is over: waited for by what the click does.
  const auto press = [&](const char* action, const std::function<bool()>& done) {
    QTest::keySequence(w.get(), shortcut_for(action));
    return QTest::qWaitFor(done, 10000);
  };

  const bool logging = w->session().state().logging;
  EXPECT_TRUE(press("toggle", [&] { return w->session().state().logging != logging; }));
  EXPECT_TRUE(press("about", [&] { return !boxes_.empty(); }));
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].title, tr("PL", "about_title"));
  EXPECT_TRUE(press("choose_folder", [&] { return !folder_requests_.empty(); }));
  EXPECT_TRUE(press("open_folder", [&] { return !opened_urls_.empty(); }));
  // No past day in the folder: the box that says so.
  EXPECT_TRUE(press("history", [&] { return boxes_.size() == 2; }));
  ASSERT_EQ(boxes_.size(), 2u);
  EXPECT_EQ(boxes_[1].body, tr("PL", "history_no_days"));
  // Last: the dialog is modal, the window's shortcuts wait for it.
  EXPECT_TRUE(press("alarms", [&] {
    const auto* dialog = w->findChild<AlarmDialog*>("alarm_dialog");
    return dialog && dialog->isVisible();
  }));
}

TEST_F(AppTest, TabReachesTheChart) {
  auto w = make_window();
  w->show();
  QWidget* target = chart(*w);
  QWidget* at = w->nextInFocusChain();
  bool reached = false;
  for (int i = 0; i < 200 && !reached; ++i, at = at->nextInFocusChain())
    reached = at == target && (at->focusPolicy() & Qt::TabFocus);
  EXPECT_TRUE(reached);
}

}  // namespace
}  // namespace kaldo::testing
