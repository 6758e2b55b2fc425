/*
 * Builds one row of captions and values and fills it from a private copy of the session's state.
 * Each state_changed() replaces the copy and calls render(), which writes the values; captions and
 * drop-down entries are written by retranslate(), at construction and on a LanguageChange event.
 * That event takes the language from the copy, so the state with the new language has to arrive
 * before it. A choice in the drop-down goes the other way, to the session.
 */
#include "app/info_bar.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <algorithm>

#include "app/labels.h"
#include "app/prompter.h"
#include "app/widgets.h"
#include "chart/gui/ui_fonts.h"

namespace kaldo {

InfoBar::InfoBar(LoggerSession& session, const Prompter& prompter, QWidget* parent)
    : QWidget(parent), SessionBound(session), prompter_(prompter), state_(session.state()) {
  QHBoxLayout* row = new_row();
  setLayout(row);
  // Only the pointers to key and suffix are kept in captions_, so pass literals or other text that
  // outlives the bar.
  const auto caption = [this](const char* key, const char* suffix = "") {
    auto* label = new QLabel;
    captions_.push_back({label, key, suffix});
    return label;
  };
  const auto value = [](const char* name) {
    auto* label = new QLabel;
    label->setObjectName(name);
    return label;
  };

  add_spaced(row, caption("save_folder"));
  path_ = new ElidedLabel(Qt::ElideMiddle);
  path_->setObjectName("path_text");
  add_spaced(row, path_, 6, 18);
  add_spaced(row, caption("interval"));
  intervals_ = new QComboBox;
  intervals_->setObjectName("interval_combo");
  // The entries go in without text, one for each allowed interval and in the same order: an
  // entry's index is also its index in ALLOWED_INTERVALS. retranslate() writes the texts.
  for (std::size_t i = 0; i < ALLOWED_INTERVALS.size(); ++i) intervals_->addItem(QString());
  intervals_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  intervals_->setMinimumContentsLength(9);
  // The activated signal comes from a choice by the user, not from setCurrentIndex(), so render()
  // can move the selection without setting the interval again.
  connect(intervals_, &QComboBox::activated, this, [this] { choose_interval(); });
  add_spaced(row, intervals_, 6, 18);
  add_spaced(row, caption("session_time", ":"), 0, 4);
  elapsed_ = value("session_text");
  elapsed_->setFont(ui_font(UI_FONT_FAMILY, 10, QFont::Bold));
  add_spaced(row, elapsed_, 0, 16);
  add_spaced(row, caption("next_save", ":"), 0, 4);
  next_save_ = value("next_save_text");
  // Room for the widest countdown, so the row does not shift as it changes.
  next_save_->setMinimumWidth(next_save_->fontMetrics().horizontalAdvance("9999 s"));
  add_spaced(row, next_save_, 0, 16);
  add_spaced(row, caption("measurements", ":"), 0, 4);
  measurements_ = value("measurements_text");
  add_spaced(row, measurements_);
  row->addStretch(1);
  retranslate();
}

void InfoBar::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::LanguageChange) retranslate();
}

void InfoBar::state_changed(const SessionState& state) {
  state_ = state;
  render();
}

void InfoBar::retranslate() {
  // Qt can send a LanguageChange while the session's language is the same; the texts then stand as
  // they are.
  if (translated_ == state_.language) return;
  translated_ = state_.language;
  for (const Caption& c : captions_)
    c.label->setText(qtr(translated_, c.key) + QString::fromLatin1(c.suffix));
  for (std::size_t i = 0; i < ALLOWED_INTERVALS.size(); ++i)
    intervals_->setItemText(static_cast<int>(i),
                            qs(interval_label(ALLOWED_INTERVALS[i], translated_)));
  // Some values hold catalogue words too, such as the unit of the countdown, so they are written
  // again in the new language.
  render();
}

void InfoBar::render() {
  const std::string& language = state_.language;
  path_->setText(qs(state_.path_text));
  const auto chosen =
      std::find(ALLOWED_INTERVALS.begin(), ALLOWED_INTERVALS.end(), state_.interval_seconds);
  // An interval that is not in the list leaves the selection where it was.
  if (chosen != ALLOWED_INTERVALS.end())
    intervals_->setCurrentIndex(static_cast<int>(chosen - ALLOWED_INTERVALS.begin()));
  elapsed_->setText(qs(format_elapsed(state_.elapsed)));
  switch (state_.next_save.kind) {
    case NextSave::Kind::demo:
      next_save_->setText(qtr(language, "demo"));
      break;
    case NextSave::Kind::seconds:
      next_save_->setText(
          qs(std::to_string(state_.next_save.seconds) + " " + kaldo::tr(language, "seconds")));
      break;
    case NextSave::Kind::dash:
      next_save_->setText(QStringLiteral("—"));
      break;
  }
  measurements_->setText(QString::number(state_.measurements));
}

void InfoBar::choose_interval() {
  const int i = intervals_->currentIndex();
  // The index is -1 when nothing is selected.
  if (i < 0 || i >= static_cast<int>(ALLOWED_INTERVALS.size())) return;
  // In force for this run even when it could not be kept.
  const std::optional<std::string> failure =
      session_.set_interval(ALLOWED_INTERVALS[static_cast<std::size_t>(i)]);
  if (failure) prompter_.save_failure(*failure);
}

}  // namespace kaldo
