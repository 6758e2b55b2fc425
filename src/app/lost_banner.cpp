/*
 * Keeps the three parts of the session's state that the banner depends on, and renders again when
 * one of them changes or a LanguageChange event comes.
 */
#include "app/lost_banner.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>

#include "app/glyphs.h"
#include "app/labels.h"
#include "app/look.h"
#include "chart/gui/ui_fonts.h"

namespace kaldo {

LostBanner::LostBanner(LoggerSession& session, QWidget* parent)
    : QWidget(parent),
      SessionBound(session),
      lost_(session.state().connection == Connection::lost),
      since_(session.state().lost_since),
      language_(session.settings().language) {
  text_ = new QLabel;
  text_->setObjectName("lost_banner");
  text_->setFont(ui_font(UI_FONT_FAMILY, 11, QFont::Bold));
  text_->setStyleSheet(
      QStringLiteral(
          "QLabel { background: %1; color: white; padding: 7px 12px; border-radius: 3px; }")
          .arg(ALARM_RED_BACKGROUND));
  text_->setWordWrap(true);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(14, 8, 14, 0);
  row->addWidget(text_);
  // An explicit hide() keeps the banner from appearing along with its parent. render() would not
  // do this, as it leaves a banner alone that is already hidden and not lost.
  hide();
  render();
}

void LostBanner::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::LanguageChange) render();
}

void LostBanner::state_changed(const SessionState& state) {
  const bool lost = state.connection == Connection::lost;
  // Other changes of the state, such as a new measurement count, end here without touching the
  // label.
  if (lost == lost_ && state.lost_since == since_ && state.language == language_) return;
  lost_ = lost;
  since_ = state.lost_since;
  language_ = state.language;
  render();
}

void LostBanner::render() {
  // A hidden banner keeps its old text, which is replaced here before it is shown again.
  if (lost_) {
    // The dash stands for the time when the state holds none.
    const std::string time = since_ ? format_time(*since_) : std::string("—");
    text_->setText(glyph_safe(qs("⚠  " + kaldo::tr(language_, "lost_banner", {{"time", time}}))));
  }
  // A lost instrument cannot be missed. Never shown on its own: without a
  // parent it would be a window.
  if (lost_ == isHidden() && (parentWidget() || !lost_)) setVisible(lost_);
}

}  // namespace kaldo
