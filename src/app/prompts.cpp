#include "app/prompts.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>
#include <QStringList>

namespace kaldo {

namespace {
QString qs(const std::string& text) { return QString::fromStdString(text); }
}  // namespace

QMessageBox* make_message_box(QWidget* owner, MessageIcon icon, const std::string& title,
                              const std::string& body) {
  const QMessageBox::Icon qt_icon = icon == MessageIcon::error     ? QMessageBox::Critical
                                    : icon == MessageIcon::warning ? QMessageBox::Warning
                                                                   : QMessageBox::Information;
  auto* box = new QMessageBox(qt_icon, qs(title), qs(body), QMessageBox::Ok, owner);
  // Paths and system messages are shown as they are, never as markup.
  box->setTextFormat(Qt::PlainText);
  return box;
}

void show_message_box(QWidget* owner, MessageIcon icon, const std::string& title,
                      const std::string& body) {
  // Guarded: the box goes with its owner should that be destroyed meanwhile.
  QPointer<QMessageBox> box = make_message_box(owner, icon, title, body);
  box->exec();
  delete box.data();
}

std::optional<std::string> choose_folder(QWidget* owner, const std::string& title,
                                         const std::string& start) {
  const QString folder = QFileDialog::getExistingDirectory(owner, qs(title), qs(start));
  if (folder.isEmpty()) return std::nullopt;
  return QDir::toNativeSeparators(folder).toStdString();
}

std::optional<std::string> choose_save_file(QWidget* owner, const SaveFileRequest& request) {
  QPointer<QFileDialog> dialog = new QFileDialog(owner, qs(request.title));
  dialog->setAcceptMode(QFileDialog::AcceptSave);
  dialog->setFileMode(QFileDialog::AnyFile);
  dialog->setDefaultSuffix(qs(request.default_suffix));
  QStringList filters;
  for (const auto& [label, pattern] : request.filters)
    filters << qs(label) + QStringLiteral(" (") + qs(pattern) + QStringLiteral(")");
  dialog->setNameFilters(filters);
  dialog->selectFile(qs(request.proposed_name));
  const bool accepted = dialog->exec() == QDialog::Accepted;
  std::optional<std::string> chosen;
  if (dialog && accepted && !dialog->selectedFiles().isEmpty())
    chosen = QDir::toNativeSeparators(dialog->selectedFiles().front()).toStdString();
  delete dialog.data();
  return chosen;
}

bool open_url(const QUrl& url) { return QDesktopServices::openUrl(url); }

}  // namespace kaldo
