// The toolbar's dialogs and file actions: thresholds, data folder, a copy of
// the day's file, opening the folder, the About box.
#include <QComboBox>
#include <QDir>
#include <QUrl>
#include <cerrno>
#include <cstdio>
#include <stdexcept>
#include <system_error>

#include "app/alarm_dialog.h"
#include "app/main_window.h"
#include "chart/gui/temperature_chart.h"
#include "common/file_error.h"
#include "storage/daily_storage.h"
#include "storage/file_ops.h"

namespace kaldo {

void MainWindow::_message(MessageIcon icon, const std::string& title, const std::string& body,
                          QWidget* owner) {
  options_.message_box(owner ? owner : this, icon, title, body);
}

void MainWindow::_show_save_failure(const std::string& message, QWidget* owner) {
  _message(MessageIcon::error, _t("save_error"), message, owner);
}

void MainWindow::_toggle_logging() { session_->_toggle_logging(); }

void MainWindow::_change_interval() {
  const int i = interval_combo_->currentIndex();
  if (i < 0 || i >= static_cast<int>(ALLOWED_INTERVALS.size())) return;
  const int value = ALLOWED_INTERVALS[static_cast<std::size_t>(i)];
  const std::optional<std::string> failure = session_->_change_interval(value);
  // The choice is in force for this run even when it could not be kept, so
  // the worker's pace and the countdown agree with what the window shows.
  worker_->set_interval_seconds(value);
  _update_chart_gap();
  if (failure) _show_save_failure(*failure);
}

void MainWindow::_open_alarm_dialog() {
  if (alarm_dialog_) {
    alarm_dialog_->raise();
    alarm_dialog_->activateWindow();
    return;
  }
  auto* dialog = new AlarmDialog(
      this, session_->settings().alarms,
      [this](const std::vector<AlarmSetting>& alarms) { return _save_alarms(alarms); },
      session_->settings().language, options_.message_box);
  dialog->setObjectName("alarm_dialog");
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  alarm_dialog_ = dialog;
  // Returns at once; the dialog's modality keeps the window from input.
  dialog->show();
}

bool MainWindow::_save_alarms(const std::vector<AlarmSetting>& alarms) {
  const std::optional<std::string> failure = session_->_save_alarms(alarms);
  if (failure) {
    _show_save_failure(*failure,
                       alarm_dialog_ ? static_cast<QWidget*>(alarm_dialog_.data()) : this);
    return false;
  }
  return true;
}

void MainWindow::_choose_data_dir() {
  const std::optional<std::string> chosen =
      options_.choose_folder(this, _t("folder_select"), session_->settings().data_dir);
  if (!chosen || chosen->empty() || closed_) return;
  const std::filesystem::path folder = path_from_utf8(*chosen);
  try {
    LoggerSession::write_test(folder);
  } catch (const std::exception& e) {
    _message(MessageIcon::error, _t("no_write"), _t("cannot_write") + "\n" + e.what());
    return;
  }
  const LoggerSession::FolderChange change = session_->change_data_dir(folder);
  // The folder is in use from now on, whether or not it could be kept.
  if (change.settings_error) _show_save_failure(*change.settings_error);
  if (closed_) return;
  if (change.open_error) _message(MessageIcon::error, _t("folder_error"), *change.open_error);
}

void MainWindow::_save_as() {
  if (session_->demo_mode()) {
    _message(MessageIcon::warning, _t("no_data"), _t("demo_info"));
    return;
  }
  const std::filesystem::path source = session_->save_as_source();
  std::error_code ec;
  if (!std::filesystem::exists(source, ec)) {
    _message(MessageIcon::warning, _t("no_data"), _t("no_current"));
    return;
  }
  SaveFileRequest request;
  request.title = _t("save_copy");
  request.proposed_name = path_to_utf8(source.filename());
  request.default_suffix = "csv";
  request.filters = {{"CSV", "*.csv"}, {_t("all_files"), "*.*"}};
  const std::optional<std::filesystem::path> chosen = _choose_save_target(
      std::move(request), {"copy_not_saved", "copy_is_day_file", "replace_question"});
  if (!chosen) return;
  const std::filesystem::path& destination = *chosen;
  try {
    session_->copy_day_file(destination);
    add_entry({session_->local_now(), -1, EntryTag::info, "saved_copy",
               {{"name", path_to_utf8(destination.filename())}}, {}});
  } catch (const std::exception& e) {
    _message(MessageIcon::error, _t("save_error"), e.what());
  }
}

std::optional<std::filesystem::path> MainWindow::_choose_save_target(SaveFileRequest request,
                                                                     const SaveTexts& texts) {
  request.start_folder = path_to_utf8(session_->copy_start_folder());
  const std::optional<std::string> chosen = options_.choose_save_file(this, request);
  if (!chosen || chosen->empty() || closed_) return std::nullopt;
  const std::filesystem::path destination = path_from_utf8(*chosen);
  // Refused before anything is asked: replacing a day file loses its rows.
  switch (session_->copy_target(destination)) {
    case LoggerSession::CopyTarget::day_file:
      _message(MessageIcon::warning, _t(texts.not_saved),
               _t(texts.is_day_file) + "\n" + path_to_utf8(destination));
      return std::nullopt;
    case LoggerSession::CopyTarget::existing_file:
      if (!options_.ask_question(
              this, _t("replace_title"),
              _t(texts.replace_question, {{"name", path_to_utf8(destination.filename())}})) ||
          closed_)
        return std::nullopt;
      break;
    case LoggerSession::CopyTarget::new_file:
      break;
  }
  return destination;
}

void MainWindow::_open_folder() {
  const std::string folder_text = session_->settings().data_dir;
  try {
    std::error_code ec;
    std::filesystem::create_directories(path_from_utf8(folder_text), ec);
    if (ec) throw FileError(ec, path_from_utf8(folder_text));
    // A URL for the desktop's handler, never a command line built from the path.
    const QUrl url =
        QUrl::fromLocalFile(QDir::fromNativeSeparators(QString::fromStdString(folder_text)));
    // Nothing took it: the folder itself is all there is to say.
    if (!options_.open_url(url)) throw std::runtime_error(folder_text);
  } catch (const std::exception& e) {
    _message(MessageIcon::error, _t("folder_error"), _t("open_error") + "\n" + e.what());
  }
}

void MainWindow::_show_about() {
  const std::string lines[] = {
      APP_NAME,
      _t("version") + ": " + APP_VERSION,
      _t("build") + ": " + BUILD_DATE,
      "",
      _t("demo_info"),
      "",
      _t("contact") + ":",
      _t("website"),
      _t("email"),
      "",
      _t("copyright"),
  };
  std::string body;
  for (const std::string& line : lines) body += (body.empty() ? "" : "\n") + line;
  _message(MessageIcon::information, _t("about_title"), body);
}

}  // namespace kaldo
