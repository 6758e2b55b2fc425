/*
 * Turns clicks on a row of buttons into session calls, with the questions, pickers and error boxes
 * shown through the prompter. The logging state, the demo flag and the language are cached:
 * state_changed keeps them current, and the toggle's text and save_copy read them. The other
 * buttons' texts change only in retranslate, which the constructor and a LanguageChange event
 * start and which does nothing while language_ equals the language last shown. New texts and new
 * row widths both end in fit_width, which sets the buttons' padding.
 */
#include "app/toolbar.h"

#include <QDir>
#include <QEvent>
#include <QHBoxLayout>
#include <stdexcept>
#include <system_error>

#include "app/alarm_dialog.h"
#include "app/app_info.h"
#include "app/glyphs.h"
#include "app/labels.h"
#include "app/leaving.h"
#include "app/prompter.h"
#include "app/shortcuts.h"
#include "app/widgets.h"
#include "chart/gui/ui_fonts.h"
#include "common/file_error.h"

namespace kaldo {

// translated_ is still empty here, so the retranslate at the end runs for any non-empty language
// and gives the buttons, created blank, their first texts.
Toolbar::Toolbar(LoggerSession& session, const Prompter& prompter, QWidget* parent)
    : QWidget(parent),
      SessionBound(session),
      prompter_(prompter),
      logging_(session.state().logging),
      demo_(session.state().connection == Connection::demo),
      language_(session.settings().language) {
  QHBoxLayout* row = new_row();
  setLayout(row);
  toggle_ = new PaddedButton({}, 12, 8);
  toggle_->setFont(ui_font(UI_FONT_FAMILY, 10, QFont::Bold));
  toggle_->setObjectName("toggle_button");
  connect(toggle_, &QPushButton::clicked, this, &Toolbar::toggle_logging);
  add_spaced(row, toggle_, 0, 8);
  // Each key serves three times: "save_as" names the object "save_as_button", finds the text and
  // finds the shortcut. The keys are literals, so the pointers kept in actions_ outlive this local
  // array; the lambda below copies the method pointer for the same reason.
  const std::pair<const char*, void (Toolbar::*)()> actions[] = {
      {"alarms", &Toolbar::open_alarm_dialog}, {"choose_folder", &Toolbar::choose_folder},
      {"save_as", &Toolbar::save_copy},        {"history", &Toolbar::history_requested},
      {"open_folder", &Toolbar::open_folder},  {"about", &Toolbar::show_about}};
  for (std::size_t i = 0; i < std::size(actions); ++i) {
    auto* button = new PaddedButton({}, 11, 7);
    button->setFont(ui_font(UI_FONT_FAMILY, 10));
    button->setObjectName(QString::fromLatin1(actions[i].first) + "_button");
    connect(button, &QPushButton::clicked, this, [this, f = actions[i].second] { (this->*f)(); });
    add_spaced(row, button, 0, i + 1 < std::size(actions) ? 8 : 0);
    actions_.push_back({button, actions[i].first});
  }
  // One gap follows the toggle and one follows each action but the last: 1 + 5 = 6 gaps, as many
  // as there are actions, so 48 pixels.
  gaps_ = 8 * static_cast<int>(std::size(actions));
  row->addStretch(1);
  retranslate();
}

void Toolbar::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::LanguageChange) retranslate();
}

void Toolbar::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  fit_width();
}

void Toolbar::fit_width() {
  constexpr int TOGGLE_PAD = 12, ACTION_PAD = 11, LEAST_PAD = 2;
  std::vector<std::pair<PaddedButton*, int>> buttons{{toggle_, TOGGLE_PAD}};
  for (const Action& a : actions_) buttons.emplace_back(a.button, ACTION_PAD);
  int natural = gaps_;
  // Full padding comes back first, so a row that has grown wider regains it and the excess is
  // measured from the same start each time.
  for (auto& [button, full] : buttons) {
    button->set_pad_x(full);
    natural += button->sizeHint().width();
  }
  const int excess = natural - width();
  if (excess <= 0) return;
  // Both sides of every button, rounded up.
  const int sides = 2 * static_cast<int>(buttons.size());
  // With 7 buttons there are 14 sides. An excess of 30 gives (30 + 13) / 14 = 3, so the toggle
  // goes from 12 to 9 and the actions from 11 to 8, which frees 42 pixels. No pad goes below
  // LEAST_PAD.
  const int less = (excess + sides - 1) / sides;
  for (auto& [button, full] : buttons) button->set_pad_x(std::max(LEAST_PAD, full - less));
}

void Toolbar::state_changed(const SessionState& state) {
  // Stored before the early return, because the connection can change while logging and language
  // stay the same, and save_copy depends on it.
  demo_ = state.connection == Connection::demo;
  if (state.logging == logging_ && state.language == language_) return;
  logging_ = state.logging;
  language_ = state.language;
  render_toggle();
}

void Toolbar::retranslate() {
  if (translated_ == language_) return;
  translated_ = language_;
  // Its width fits both texts, so the buttons after it stay put.
  toggle_->reserve_texts(
      {glyph_safe(qtr(language_, "start_logging")), glyph_safe(qtr(language_, "stop_logging"))});
  // QAbstractButton::setText replaces or clears the button's shortcut, so the binding follows the
  // text each time.
  for (const Action& a : actions_) {
    a.button->setText(qtr(language_, a.key));
    bind_shortcut(*a.button, a.key);
  }
  render_toggle();
  // Comes last, since it measures the texts just set.
  fit_width();
}

void Toolbar::render_toggle() {
  toggle_->setText(glyph_safe(qtr(language_, logging_ ? "stop_logging" : "start_logging")));
  bind_shortcut(*toggle_, "toggle");
  // The width also depends on the reserved texts, and reserve_texts does not tell the layout about
  // them; this does.
  toggle_->updateGeometry();
}

void Toolbar::toggle_logging() {
  if (!records_instrument(session_.state())) {
    session_.toggle_logging();
    return;
  }
  // Starting asks nothing; stopping what is recorded does.
  if (prompter_.choose(stop_question(language_)) != STOP_ANSWER || prompter_.closed()) return;
  // Stops outright instead of toggling, so the agreed answer cannot start logging if the state
  // changed while the question was open.
  session_.stop_logging();
}

// WA_DeleteOnClose destroys the dialog when it closes and the QPointer then reads null, so the
// next click builds a new one with the current thresholds. While one is open, a click only brings
// it forward.
void Toolbar::open_alarm_dialog() {
  if (alarm_dialog_) {
    alarm_dialog_->raise();
    alarm_dialog_->activateWindow();
    return;
  }
  auto* dialog = new AlarmDialog(
      prompter_.window(), session_.settings().alarms,
      [this](const std::vector<AlarmSetting>& thresholds) { return save_thresholds(thresholds); },
      session_.settings().language, prompter_.message_box());
  dialog->setObjectName("alarm_dialog");
  dialog->add_notifications_button([this] { emit notifications_requested(); });
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  alarm_dialog_ = dialog;
  // Returns at once; the dialog's modality keeps the window from input.
  dialog->show();
}

// The session reports trouble in two ways: an invalid_argument for thresholds it rejects, and a
// returned text when saving fails. Both are shown over the alarm dialog if it still exists, and
// both return false.
bool Toolbar::save_thresholds(const std::vector<AlarmSetting>& thresholds) {
  QWidget* owner = alarm_dialog_ ? static_cast<QWidget*>(alarm_dialog_.data()) : nullptr;
  std::optional<std::string> failure;
  try {
    failure = session_.set_thresholds(thresholds);
  } catch (const std::invalid_argument& e) {
    // The dialog's own checks come first; this is their last line.
    prompter_.message(MessageIcon::error, prompter_.t("bad_thresholds"), e.what(), owner);
    return false;
  }
  if (failure) {
    prompter_.save_failure(*failure, owner);
    return false;
  }
  return true;
}

void Toolbar::choose_folder() {
  const std::optional<std::string> chosen =
      prompter_.choose_folder(prompter_.t("folder_select"), session_.settings().data_dir);
  if (!chosen || chosen->empty() || prompter_.closed()) return;
  // A write error ends the change. The other two errors are independent, so both boxes can appear
  // in turn; closed() is asked again between them because a box waits for the user.
  const LoggerSession::FolderChange change = session_.change_folder(path_from_utf8(*chosen));
  if (change.write_error) {
    prompter_.message(MessageIcon::error, prompter_.t("no_write"),
                      prompter_.t("cannot_write") + "\n" + *change.write_error);
    return;
  }
  // The folder is in use from now on, whether or not it could be kept.
  if (change.settings_error) prompter_.save_failure(*change.settings_error);
  if (prompter_.closed()) return;
  if (change.open_error)
    prompter_.message(MessageIcon::error, prompter_.t("folder_error"), *change.open_error);
}

void Toolbar::save_copy() {
  if (demo_) {
    prompter_.message(MessageIcon::warning, prompter_.t("no_data"), prompter_.t("demo_info"));
    return;
  }
  const std::filesystem::path source = session_.copy_source();
  std::error_code ec;
  // The error_code overload does not throw for a file system error; a path that cannot be examined
  // counts as absent and gets the same message.
  if (!std::filesystem::exists(source, ec)) {
    prompter_.message(MessageIcon::warning, prompter_.t("no_data"), prompter_.t("no_current"));
    return;
  }
  SaveFileRequest request;
  request.title = prompter_.t("save_copy");
  request.proposed_name = path_to_utf8(source.filename());
  request.default_suffix = "csv";
  request.filters = {{"CSV", "*.csv"}, {prompter_.t("all_files"), "*.*"}};
  const std::optional<std::filesystem::path> chosen = prompter_.choose_save_target(
      std::move(request), {"copy_not_saved", "copy_is_day_file", "replace_question"});
  if (!chosen) return;
  try {
    session_.copy_day_file(*chosen);
  } catch (const std::exception& e) {
    prompter_.message(MessageIcon::error, prompter_.t("save_error"), e.what());
  }
}

void Toolbar::open_folder() {
  const std::string folder_text = session_.settings().data_dir;
  try {
    std::error_code ec;
    // A folder that already exists is no error here, so ec is set only when it could not be
    // created or examined. The throw leads to the same box as a failed open.
    std::filesystem::create_directories(path_from_utf8(folder_text), ec);
    if (ec) throw FileError(ec, path_from_utf8(folder_text));
    // A URL for the desktop's handler, never a command line built from the path.
    const QUrl url =
        QUrl::fromLocalFile(QDir::fromNativeSeparators(QString::fromStdString(folder_text)));
    // Nothing took it: the folder itself is all there is to say.
    if (!prompter_.open_url(url)) throw std::runtime_error(folder_text);
  } catch (const std::exception& e) {
    prompter_.message(MessageIcon::error, prompter_.t("folder_error"),
                      prompter_.t("open_error") + "\n" + e.what());
  }
}

void Toolbar::show_about() {
  const auto t = [this](std::string_view key) { return prompter_.t(key); };
  const std::string lines[] = {
      APP_NAME,
      t("version") + ": " + APP_VERSION,
      t("build") + ": " + BUILD_DATE,
      "",
      t("demo_info"),
      "",
      t("contact") + ":",
      t("website"),
      t("email"),
      "",
      t("copyright"),
  };
  // The newline goes before each line except while the body is still empty, so an empty entry
  // leaves a blank line: "A", "", "B" becomes "A\n\nB".
  std::string body;
  for (const std::string& line : lines) body += (body.empty() ? "" : "\n") + line;
  prompter_.message(MessageIcon::information, t("about_title"), body);
}

}  // namespace kaldo
