// Every language at the minimum window size: no button or label gets less
// width than its text needs (labels that shorten themselves with "…" and
// wrapping ones aside), and nothing runs past the window's right edge.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>

#include "app/widgets.h"
#include "app_fixture.h"

namespace kaldo::testing {
namespace {

TEST_F(AppTest, EveryTextFitsItsRoomAtTheMinimumSize) {
  auto w = make_window();
  w->show();
  for (const auto code : LANGUAGES) {
    SCOPED_TRACE(std::string(code));
    // One window goes through the languages in turn, so each pass also covers the switch from the
    // language before it.
    choose(*w, "language_combo", QString::fromLatin1(code.data(), static_cast<int>(code.size())));
    w->resize(w->minimumSize());
    // The resize and the new texts leave layout work to the event loop, and handling it can post
    // more; widths read earlier could be stale.
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    ASSERT_EQ(w->size(), w->minimumSize());
    // x of the first pixel past the part, in window coordinates: a part at 900, 150 wide, gives
    // 1050 and just fits a window of 1050.
    const auto right_edge = [&](const QWidget* part) {
      return part->mapTo(w.get(), QPoint(part->width(), 0)).x();
    };
    for (const QAbstractButton* button : w->findChildren<QAbstractButton*>()) {
      if (!button->isVisibleTo(w.get()) || button->text().isEmpty()) continue;
      SCOPED_TRACE(button->objectName().toStdString() + " \"" + button->text().toStdString() +
                   "\"");
      // A button's hint counts its icon and the style's padding as well as the text.
      EXPECT_GE(button->width(), button->sizeHint().width());
      EXPECT_LE(right_edge(button), w->width());
    }
    for (const QLabel* label : w->findChildren<QLabel*>()) {
      if (!label->isVisibleTo(w.get()) || label->text().isEmpty() || label->wordWrap() ||
          dynamic_cast<const ElidedLabel*>(label))
        continue;
      SCOPED_TRACE(label->objectName().toStdString() + " \"" + label->text().toStdString() + "\"");
      EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(label->text()));
      EXPECT_LE(right_edge(label), w->width());
    }
    for (const QComboBox* combo : w->findChildren<QComboBox*>()) {
      if (!combo->isVisibleTo(w.get())) continue;
      SCOPED_TRACE(combo->objectName().toStdString());
      // Held to the minimum hint only, a looser bound than the buttons get.
      EXPECT_GE(combo->width(), combo->minimumSizeHint().width());
      EXPECT_LE(right_edge(combo), w->width());
    }
  }
}

}  // namespace
}  // namespace kaldo::testing
