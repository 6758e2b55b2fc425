#include "app/prompts.h"

#include <QAbstractButton>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QIdentityProxyModel>
#include <QLocale>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QStringList>
#include <QTreeView>

#include "i18n/i18n.h"

namespace kaldo {

namespace {

QString qs(const std::string& text) { return QString::fromStdString(text); }
QString qt(std::string_view language, std::string_view key) { return qs(tr(language, key)); }

// Qt names its standard buttons itself, and has no texts at all for some of
// our languages.
void name_buttons(QMessageBox* box, std::string_view language) {
  const std::pair<QMessageBox::StandardButton, const char*> names[] = {
      {QMessageBox::Ok, "button_ok"},
      {QMessageBox::Cancel, "cancel"},
      {QMessageBox::Yes, "button_yes"},
      {QMessageBox::No, "button_no"}};
  for (const auto& [which, key] : names)
    if (QAbstractButton* button = box->button(which)) button->setText(qt(language, key));
}

#ifndef Q_OS_WIN
// Sizes and dates of the file list in the program's language (the default
// locale): Qt writes them in the system's.
class LocalisedFileColumns : public QIdentityProxyModel {
 public:
  using QIdentityProxyModel::QIdentityProxyModel;

  QVariant data(const QModelIndex& index, int role) const override {
    const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
    if (role != Qt::DisplayRole || files == nullptr) return QIdentityProxyModel::data(index, role);
    const QModelIndex source = mapToSource(index);
    if (index.column() == 1 && !files->isDir(source))
      return QLocale().formattedDataSize(files->size(source), 1,
                                         QLocale::DataSizeTraditionalFormat);
    if (index.column() == 3)
      return QLocale().toString(files->lastModified(source), QLocale::ShortFormat);
    return QIdentityProxyModel::data(index, role);
  }
};
#endif

// Qt's own dialog everywhere but on Windows, whose native one follows the
// system's language; ours gets the labels in the program's, room for its
// columns, and opens in `folder`.
void configure(QFileDialog* dialog, std::string_view language, const char* name_key,
               const char* accept_key, const std::string& folder) {
#ifndef Q_OS_WIN
  dialog->setOption(QFileDialog::DontUseNativeDialog);
  dialog->setLabelText(QFileDialog::LookIn, qt(language, "dialog_look_in"));
  dialog->setLabelText(QFileDialog::FileName, qt(language, name_key));
  dialog->setLabelText(QFileDialog::FileType, qt(language, "dialog_file_type"));
  dialog->setLabelText(QFileDialog::Accept, qt(language, accept_key));
  dialog->setLabelText(QFileDialog::Reject, qt(language, "cancel"));
  auto* columns = new LocalisedFileColumns(dialog);
  dialog->setProxyModel(columns);
  // Size, kind and date shown whole as the folder's entries come in; the
  // user can still narrow them.
  if (auto* list = dialog->findChild<QTreeView*>(QStringLiteral("treeView"))) {
    const auto fit = [list] {
      for (int column = 1; column < 4; ++column) list->resizeColumnToContents(column);
    };
    QObject::connect(columns, &QAbstractItemModel::rowsInserted, list, fit);
    QObject::connect(columns, &QAbstractItemModel::layoutChanged, list, fit);
  }
  dialog->resize(dialog->sizeHint().expandedTo(QSize(820, 460)));
#else
  (void)language;
  (void)name_key;
  (void)accept_key;
#endif
  dialog->setDirectory(qs(folder));
}

// Runs a dialog's own loop; guarded, as it goes with its owner should that
// be destroyed meanwhile.
template <typename Dialog>
int run_modal(Dialog* made) {
  QPointer<Dialog> dialog = made;
  const int result = dialog->exec();
  return dialog ? result : QDialog::Rejected;
}

}  // namespace

QMessageBox* make_message_box(QWidget* owner, MessageIcon icon, const std::string& title,
                              const std::string& body, std::string_view language) {
  const QMessageBox::Icon qt_icon = icon == MessageIcon::error     ? QMessageBox::Critical
                                    : icon == MessageIcon::warning ? QMessageBox::Warning
                                                                   : QMessageBox::Information;
  auto* box = new QMessageBox(qt_icon, qs(title), qs(body), QMessageBox::Ok, owner);
  // Paths and system messages are shown as they are, never as markup.
  box->setTextFormat(Qt::PlainText);
  name_buttons(box, language);
  return box;
}

QMessageBox* make_question_box(QWidget* owner, const std::string& title, const std::string& body,
                               std::string_view language) {
  auto* box = new QMessageBox(QMessageBox::Question, qs(title), qs(body),
                              QMessageBox::Yes | QMessageBox::No, owner);
  box->setTextFormat(Qt::PlainText);
  // Enter alone never replaces a file.
  box->setDefaultButton(QMessageBox::No);
  box->setEscapeButton(QMessageBox::No);
  name_buttons(box, language);
  return box;
}

QMessageBox* make_choice_box(QWidget* owner, const ChoiceRequest& request) {
  auto* box = new QMessageBox(QMessageBox::Question, qs(request.title), qs(request.body),
                              QMessageBox::NoButton, owner);
  box->setTextFormat(Qt::PlainText);
  // One role for every answer keeps them in the order given on every
  // platform.
  for (int i = 0; i < static_cast<int>(request.answers.size()); ++i) {
    QPushButton* button =
        box->addButton(qs(request.answers[static_cast<std::size_t>(i)]), QMessageBox::ActionRole);
    button->setObjectName(QStringLiteral("answer_%1").arg(i));
    if (i == request.default_answer) box->setDefaultButton(button);
    if (i == request.cancel_answer) box->setEscapeButton(button);
  }
  return box;
}

QFileDialog* make_folder_dialog(QWidget* owner, const std::string& title, const std::string& start,
                                std::string_view language) {
  auto* dialog = new QFileDialog(owner, qs(title));
  dialog->setFileMode(QFileDialog::Directory);
  dialog->setOption(QFileDialog::ShowDirsOnly);
  configure(dialog, language, "dialog_folder_name", "dialog_choose", start);
  return dialog;
}

QFileDialog* make_save_dialog(QWidget* owner, const SaveFileRequest& request,
                              std::string_view language) {
  auto* dialog = new QFileDialog(owner, qs(request.title));
  dialog->setAcceptMode(QFileDialog::AcceptSave);
  dialog->setFileMode(QFileDialog::AnyFile);
  // The caller asks in the program's language, and refuses what must not
  // be replaced before asking at all.
  dialog->setOption(QFileDialog::DontConfirmOverwrite);
  dialog->setDefaultSuffix(qs(request.default_suffix));
  QStringList filters;
  for (const auto& [label, pattern] : request.filters)
    filters << qs(label) + QStringLiteral(" (") + qs(pattern) + QStringLiteral(")");
  dialog->setNameFilters(filters);
  configure(dialog, language, "dialog_file_name", "save", request.start_folder);
  dialog->selectFile(qs(request.proposed_name));
  return dialog;
}

void show_message_box(QWidget* owner, MessageIcon icon, const std::string& title,
                      const std::string& body, std::string_view language) {
  QPointer<QMessageBox> box = make_message_box(owner, icon, title, body, language);
  run_modal(box.data());
  delete box.data();
}

bool ask_question(QWidget* owner, const std::string& title, const std::string& body,
                  std::string_view language) {
  QPointer<QMessageBox> box = make_question_box(owner, title, body, language);
  run_modal(box.data());
  const bool yes = box && box->clickedButton() == box->button(QMessageBox::Yes);
  delete box.data();
  return yes;
}

int ask_choice(QWidget* owner, const ChoiceRequest& request) {
  QPointer<QMessageBox> box = make_choice_box(owner, request);
  run_modal(box.data());
  int answer = request.cancel_answer;
  if (box && box->clickedButton()) {
    for (int i = 0; i < static_cast<int>(request.answers.size()); ++i)
      if (box->clickedButton()->objectName() == QStringLiteral("answer_%1").arg(i)) answer = i;
  }
  delete box.data();
  return answer;
}

std::optional<std::string> choose_folder(QWidget* owner, const std::string& title,
                                         const std::string& start, std::string_view language) {
  QPointer<QFileDialog> dialog = make_folder_dialog(owner, title, start, language);
  const bool accepted = run_modal(dialog.data()) == QDialog::Accepted;
  std::optional<std::string> chosen;
  if (dialog && accepted && !dialog->selectedFiles().isEmpty() &&
      !dialog->selectedFiles().front().isEmpty())
    chosen = QDir::toNativeSeparators(dialog->selectedFiles().front()).toStdString();
  delete dialog.data();
  return chosen;
}

std::optional<std::string> choose_save_file(QWidget* owner, const SaveFileRequest& request,
                                            std::string_view language) {
  QPointer<QFileDialog> dialog = make_save_dialog(owner, request, language);
  const bool accepted = run_modal(dialog.data()) == QDialog::Accepted;
  std::optional<std::string> chosen;
  if (dialog && accepted && !dialog->selectedFiles().isEmpty())
    chosen = QDir::toNativeSeparators(dialog->selectedFiles().front()).toStdString();
  delete dialog.data();
  return chosen;
}

bool open_url(const QUrl& url) { return QDesktopServices::openUrl(url); }

}  // namespace kaldo
