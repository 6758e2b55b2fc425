/*
 * Shows whether saving works, the current file, and switches for the alarm sound and start at
 * login. Session changes arrive in state_changed(), which keeps copies of what the bar needs;
 * render() draws from those copies, and retranslate() renews the fixed captions before calling it.
 * Clicks go the other way, to the session or to the system's login entry, and a refusal is
 * reported through the prompter.
 */
#include "app/footer_bar.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>

#include "app/app_info.h"
#include "app/glyphs.h"
#include "app/labels.h"
#include "app/look.h"
#include "app/prompter.h"
#include "app/widgets.h"
#include "chart/gui/ui_fonts.h"
#include "common/file_error.h"
#include "settings/autostart.h"

namespace kaldo {

FooterBar::FooterBar(LoggerSession& session, const Prompter& prompter, QWidget* parent)
    : QWidget(parent),
      SessionBound(session),
      prompter_(prompter),
      footer_(session.state().footer),
      file_(session.state().current_file),
      sound_(session.settings().alarm_sound),
      language_(session.settings().language) {
  QHBoxLayout* row = new_row();
  setLayout(row);
  row->setContentsMargins(14, 7, 14, 7);
  mark_ = new QLabel;
  mark_->setObjectName("footer_mark");
  mark_->setFont(ui_font(UI_FONT_FAMILY, 13, QFont::Bold));
  add_spaced(row, mark_);
  text_ = new ElidedLabel(Qt::ElideRight);
  text_->setObjectName("footer_text");
  add_spaced(row, text_, 7, 20);
  auto* divider = new QFrame;
  divider->setFrameShape(QFrame::VLine);
  divider->setFrameShadow(QFrame::Sunken);
  add_spaced(row, divider, 10, 10);
  file_caption_ = new QLabel;
  add_spaced(row, file_caption_);
  file_label_ = new QLabel;
  file_label_->setObjectName("current_file_text");
  // Room before the switches when a long save error takes the row.
  add_spaced(row, file_label_, 6, 16);
  row->addStretch(1);
  sound_box_ = new QCheckBox;
  sound_box_->setObjectName("alarm_sound_box");
  sound_box_->setFont(ui_font(UI_FONT_FAMILY, 10));
  // clicked comes from the user's action, not from setChecked(), so state_changed() and render()
  // can set the box without calling set_sound() again.
  connect(sound_box_, &QCheckBox::clicked, this, [this](bool on) { set_sound(on); });
  add_spaced(row, sound_box_, 0, 16);
  autostart_box_ = new QCheckBox;
  autostart_box_->setObjectName("autostart_box");
  autostart_box_->setFont(ui_font(UI_FONT_FAMILY, 10));
  autostart_box_->setChecked(autostart_registered());
  connect(autostart_box_, &QCheckBox::clicked, this, [this](bool on) { set_autostart(on); });
  add_spaced(row, autostart_box_, 0, 16);
  add_spaced(row, new QLabel(QStringLiteral("v") + QString::fromLatin1(APP_VERSION)));
  // Needs every widget above to exist, since it sets their texts and then draws the state copied
  // in the initialiser list.
  retranslate();
}

void FooterBar::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // state_changed() must have stored the new language before this event arrives; otherwise
  // retranslate() finds nothing to do and the captions stay as they were.
  if (event->type() == QEvent::LanguageChange) retranslate();
}

void FooterBar::state_changed(const SessionState& state) {
  // A switch that was refused shows what holds again.
  if (sound_box_->isChecked() != state.alarm_sound) sound_box_->setChecked(state.alarm_sound);
  // A refused sound click leaves every field equal and returns here. With sound_ true, the user
  // unticks the box, the session still says true: only the line above puts the tick back.
  if (state.footer == footer_ && state.current_file == file_ && state.alarm_sound == sound_ &&
      state.language == language_)
    return;
  footer_ = state.footer;
  file_ = state.current_file;
  sound_ = state.alarm_sound;
  language_ = state.language;
  render();
}

void FooterBar::retranslate() {
  if (translated_ == language_) return;
  translated_ = language_;
  file_caption_->setText(qtr(language_, "current_file"));
  sound_box_->setText(qtr(language_, "alarm_sound"));
  autostart_box_->setText(qtr(language_, "autostart"));
  autostart_box_->setToolTip(qtr(language_, "autostart_hint"));
  // The state texts depend on the language as well as the captions.
  render();
}

void FooterBar::render() {
  const auto t = [this](const char* key) { return kaldo::tr(language_, key); };
  std::string text;
  switch (footer_.kind) {
    case Footer::Kind::none:
      break;
    case Footer::Kind::demo:
      text = t("demo_footer");
      break;
    case Footer::Kind::auto_save:
      text = t("auto_save");
      break;
    case Footer::Kind::save_stopped:
      text = t("save_stopped");
      break;
    case Footer::Kind::save_ok:
      text = t("save_ok");
      break;
    case Footer::Kind::save_error:
      // The error is appended as it came; only the words before it are translated.
      text = t("save_error") + ": " + footer_.error;
      break;
    case Footer::Kind::lost:
      text = t("lost_footer");
      break;
  }
  text_->setText(qs(text));
  switch (file_.kind) {
    case CurrentFile::Kind::demo:
      file_label_->setText(qs(t("demo") + " —"));
      break;
    case CurrentFile::Kind::named:
      file_label_->setText(qs(file_.name.value_or("—")));
      break;
    case CurrentFile::Kind::none:
      file_label_->clear();
      break;
  }
  // Only these two kinds turn the row red. The others, save_stopped and none included, get the
  // tick and the normal text colour.
  const bool failing =
      footer_.kind == Footer::Kind::save_error || footer_.kind == Footer::Kind::lost;
  const QColor good("#14843a");
  const QColor bad(ALARM_RED);
  mark_->setText(glyph_safe(failing ? QStringLiteral("⚠") : QStringLiteral("✓")));
  set_text_color(mark_, failing ? bad : good);
  set_text_color(text_, failing ? bad : palette().color(QPalette::WindowText));
  set_text_color(file_label_, failing ? bad : good);
  sound_box_->setChecked(sound_);
}

// The click has already flipped the box, so !on is the earlier setting. If switching on fails at
// the system, the trail gets "0" to "1" and then "1" to "0", and the box is unticked.
void FooterBar::set_autostart(bool on) {
  // Recorded before the system is told, like every other choice.
  if (const auto refused = session_.audit_choice("autostart", on ? "0" : "1", on ? "1" : "0")) {
    autostart_box_->setChecked(!on);
    prompter_.save_failure(*refused);
    return;
  }
  try {
    // The qualifier is needed: the member of the same name hides the free function.
    kaldo::set_autostart(on, path_from_utf8(QCoreApplication::applicationFilePath().toStdString()),
                         AUTOSTART_ARGUMENT);
  } catch (const std::exception& e) {
    autostart_box_->setChecked(!on);
    // The trail ends with what holds.
    session_.audit_choice("autostart", on ? "1" : "0", on ? "0" : "1");
    prompter_.message(MessageIcon::error, kaldo::tr(language_, "autostart_error"),
                      kaldo::tr(language_, "autostart_error") + ": " + e.what());
  }
}

// Unlike set_autostart(), this does not put the box back on failure; state_changed() matches it to
// the session's value.
void FooterBar::set_sound(bool on) {
  // The choice holds for this run even when it could not be kept.
  const std::optional<std::string> failure = session_.set_alarm_sound(on);
  if (failure) prompter_.save_failure(*failure);
}

}  // namespace kaldo
