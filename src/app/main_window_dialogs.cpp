// The toolbar's dialogs and file actions: thresholds, data folder, a copy of
// the day's file, opening the folder, the About box.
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

namespace {

constexpr const char* WRITE_TEST_NAME = ".orvik_write_test";

void create_folder(const std::filesystem::path& folder) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) throw FileError(ec, folder);
}

// Creates the folder and proves that a file can be written in it; leaves
// nothing behind.
void write_test(const std::filesystem::path& folder) {
  create_folder(folder);
  const std::filesystem::path probe = folder / WRITE_TEST_NAME;
  std::FILE* fp = file_ops::open(probe, "wb");
  if (fp == nullptr) throw FileError::from_errno(probe);
  errno = 0;
  const bool written = std::fwrite("ok", 1, 2, fp) == 2 && std::fflush(fp) == 0;
  const int write_errno = errno;
  const bool closed = std::fclose(fp) == 0;
  const int close_errno = errno;
  std::error_code ec;
  if (!written || !closed) {
    const int code = !written ? write_errno : close_errno;
    const FileError error(std::error_code(code != 0 ? code : EIO, std::generic_category()), probe);
    std::filesystem::remove(probe, ec);
    throw error;
  }
  std::filesystem::remove(probe, ec);
  if (ec) throw FileError(ec, probe);
}

void copy_with_times(const std::filesystem::path& from, const std::filesystem::path& to) {
  std::error_code ec;
  std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, ec);
  if (ec) throw FileError(ec, to);
  file_ops::copy_times_and_mode(from, to);
}

}  // namespace

void MainWindow::_message(MessageIcon icon, const std::string& title, const std::string& body,
                          QWidget* owner) {
  options_.message_box(owner ? owner : this, icon, title, body);
}

std::optional<std::string> MainWindow::_keep_settings() {
  try {
    save_settings(settings);
  } catch (const std::exception& e) {
    return e.what();
  }
  return std::nullopt;
}

void MainWindow::_show_save_failure(const std::string& message, QWidget* owner) {
  _message(MessageIcon::error, _t("save_error"), message, owner);
}

void MainWindow::_open_alarm_dialog() {
  if (alarm_dialog) {
    alarm_dialog->raise();
    alarm_dialog->activateWindow();
    return;
  }
  auto* dialog = new AlarmDialog(
      this, settings.alarms,
      [this](const std::vector<AlarmSetting>& alarms) { return _save_alarms(alarms); },
      settings.language, options_.message_box);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  alarm_dialog = dialog;
  // Returns at once; the dialog's modality keeps the window from input.
  dialog->show();
}

bool MainWindow::_save_alarms(const std::vector<AlarmSetting>& alarms) {
  settings.alarms = alarms;
  const std::optional<std::string> failure = _keep_settings();
  // The new thresholds are in force for this run either way.
  chart->set_alarms(settings.alarms);
  last_alarm_status.assign(MAX_PROBES, std::string());
  if (last_sample) {
    Sample sample = *last_sample;
    sample.alarm_status = _evaluate_statuses(sample.temperatures, sample.present, sample.valid);
    last_sample = sample;
    _refresh_table(sample);
  }
  if (failure) {
    _show_save_failure(*failure, alarm_dialog ? static_cast<QWidget*>(alarm_dialog.data()) : this);
    return false;
  }
  _add_event(_t("thresholds_saved"));
  return true;
}

void MainWindow::_choose_data_dir() {
  const std::optional<std::string> chosen =
      options_.choose_folder(this, _t("folder_select"), settings.data_dir);
  if (!chosen || chosen->empty() || closed_) return;
  const std::filesystem::path folder = path_from_utf8(*chosen);
  try {
    write_test(folder);
  } catch (const std::exception& e) {
    _message(MessageIcon::error, _t("no_write"), _t("cannot_write") + "\n" + e.what());
    return;
  }

  const std::string folder_text = path_to_utf8(folder);
  settings.data_dir = folder_text;
  const std::optional<std::string> settings_failure = _keep_settings();
  storage->close();
  storage->data_dir = folder;
  path_var.set(folder_text);
  // The folder is in use from now on, whether or not it could be kept.
  if (settings_failure) _show_save_failure(*settings_failure);
  if (closed_) return;

  if (!demo_mode && device && logging_active) {
    try {
      _ensure_storage(true);
    } catch (const std::exception& e) {
      _message(MessageIcon::error, _t("folder_error"), e.what());
    }
  }
  _add_event(_t("folder_changed", {{"path", folder_text}}));
}

void MainWindow::_save_as() {
  if (demo_mode) {
    _message(MessageIcon::warning, _t("no_data"), _t("demo_info"));
    return;
  }
  const bool has_current = storage->current_data_path.has_value();
  const std::filesystem::path source =
      has_current ? *storage->current_data_path : _current_daily_path();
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
  const std::optional<std::string> chosen = options_.choose_save_file(this, request);
  if (!chosen || chosen->empty() || closed_) return;
  try {
    const std::filesystem::path destination = path_from_utf8(*chosen);
    // The open file is synced first, so the copy holds every row written.
    if (has_current)
      storage->copy_current_data(destination);
    else
      copy_with_times(source, destination);
    _add_event(_t("saved_copy", {{"name", path_to_utf8(destination.filename())}}));
  } catch (const std::exception& e) {
    _message(MessageIcon::error, _t("save_error"), e.what());
  }
}

void MainWindow::_open_folder() {
  const std::string folder_text = settings.data_dir;
  try {
    create_folder(path_from_utf8(folder_text));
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
