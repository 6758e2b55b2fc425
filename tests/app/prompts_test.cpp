// The default prompts as the user meets them: Qt's standard dialogs and boxes
// with every label and button in the program's language, also where Qt has
// no translation of its own (LT, ET), and Qt's own translations following a
// language switch.
#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QTreeView>
#include <algorithm>
#include <functional>
#include <memory>

#include "app/leaving.h"
#include "app/qt_language.h"
#include "common/same_path.h"
#include "live_fixture.h"

namespace kaldo::testing {
namespace {

namespace fs = std::filesystem;

std::string text_of(const QAbstractButton* button) {
  return button ? button->text().toStdString() : "<none>";
}

// The texts of the visible buttons of a dialog, as shown.
std::vector<std::string> visible_buttons(const QWidget* dialog) {
  std::vector<std::string> out;
  for (const QPushButton* b : dialog->findChildren<QPushButton*>())
    if (b->isVisible()) out.push_back(b->text().toStdString());
  std::sort(out.begin(), out.end());
  return out;
}

std::vector<std::string> sorted(std::vector<std::string> v) {
  std::sort(v.begin(), v.end());
  return v;
}

// Runs `look` on the next modal dialog once it is open, then closes it
// unless `look` did.
void when_open(std::function<void(QWidget*)> look) {
  auto* timer = new QTimer;
  timer->setInterval(20);
  QObject::connect(timer, &QTimer::timeout, [timer, look = std::move(look)] {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (dialog == nullptr || !dialog->isVisible()) return;
    timer->stop();
    timer->deleteLater();
    look(dialog);
    if (dialog->isVisible()) dialog->reject();
  });
  timer->start();
}

TEST(Prompts, BoxesNameTheirButtonsInEveryLanguage) {
  for (const auto lang : LANGUAGES) {
    SCOPED_TRACE(std::string(lang));
    std::unique_ptr<QMessageBox> box(
        make_message_box(nullptr, MessageIcon::error, "t", "<b>path</b>", lang));
    EXPECT_EQ(text_of(box->button(QMessageBox::Ok)), tr(lang, "button_ok"));
    EXPECT_EQ(box->textFormat(), Qt::PlainText);
    std::unique_ptr<QMessageBox> question(make_question_box(nullptr, "t", "b", lang));
    EXPECT_EQ(text_of(question->button(QMessageBox::Yes)), tr(lang, "button_yes"));
    EXPECT_EQ(text_of(question->button(QMessageBox::No)), tr(lang, "button_no"));
    // Enter or Escape alone never replaces a file.
    EXPECT_EQ(question->defaultButton(), question->button(QMessageBox::No));
    EXPECT_EQ(question->escapeButton(), question->button(QMessageBox::No));
  }
}

TEST(Prompts, AQuestionIsYesOnlyWhenYesIsPressed) {
  for (const auto which : {QMessageBox::Yes, QMessageBox::No}) {
    when_open([which](QWidget* d) { static_cast<QMessageBox*>(d)->button(which)->click(); });
    EXPECT_EQ(ask_question(nullptr, "t", "b", "EN"), which == QMessageBox::Yes);
  }
  when_open([](QWidget*) {});  // closed by the window manager
  EXPECT_FALSE(ask_question(nullptr, "t", "b", "EN"));
}

// The close question's real box: its answers in the order given, Enter on
// the default, Escape (and the box's own close button) on the cancelling one.
TEST(Prompts, AChoiceOffersItsAnswersInOrderAndReturnsTheOneGiven) {
  for (const bool tray : {true, false}) {
    SCOPED_TRACE(tray ? "tray" : "no tray");
    const ChoiceRequest request = leave_question("PL", tray).request;
    std::unique_ptr<QMessageBox> box(make_choice_box(nullptr, request));
    EXPECT_EQ(box->text().toStdString(), request.body);
    EXPECT_EQ(box->windowTitle().toStdString(), request.title);
    EXPECT_EQ(box->textFormat(), Qt::PlainText);
    ASSERT_EQ(box->buttons().size(), static_cast<qsizetype>(request.answers.size()));
    box->show();
    QApplication::processEvents();
    QList<QAbstractButton*> buttons = box->buttons();
    std::sort(buttons.begin(), buttons.end(), [](QAbstractButton* a, QAbstractButton* b) {
      return a->geometry().x() < b->geometry().x();
    });
    std::vector<std::string> shown;
    for (QAbstractButton* b : buttons) shown.push_back(text_of(b));
    EXPECT_EQ(shown, request.answers);
    box->hide();
    EXPECT_EQ(text_of(box->defaultButton()), request.answers[tray ? 0 : 1]);
    EXPECT_EQ(text_of(box->escapeButton()), tr("PL", "cancel"));

    for (int i = 0; i < static_cast<int>(request.answers.size()); ++i) {
      when_open([i](QWidget* d) {
        d->findChild<QAbstractButton*>(QStringLiteral("answer_%1").arg(i))->click();
      });
      EXPECT_EQ(ask_choice(nullptr, request), i);
    }
    when_open([](QWidget*) {});  // closed by the window manager
    EXPECT_EQ(ask_choice(nullptr, request), request.cancel_answer);
  }
}

#ifndef Q_OS_WIN
TEST(Prompts, FileDialogsAreOursWithLabelsInEveryLanguage) {
  const TempDir tmp;
  fs::create_directories(tmp / "start");
  for (const auto lang : LANGUAGES) {
    SCOPED_TRACE(std::string(lang));
    std::unique_ptr<QFileDialog> folder(
        make_folder_dialog(nullptr, "pick", (tmp / "start").string(), lang));
    SaveFileRequest request{"copy",
                            (tmp / "start").string(),
                            "KALDO8_2026-01-31.csv",
                            "csv",
                            {{"CSV", "*.csv"}, {tr(lang, "all_files"), "*.*"}}};
    std::unique_ptr<QFileDialog> save(make_save_dialog(nullptr, request, lang));
    for (QFileDialog* d : {folder.get(), save.get()}) {
      EXPECT_TRUE(d->testOption(QFileDialog::DontUseNativeDialog));
      EXPECT_EQ(d->labelText(QFileDialog::LookIn).toStdString(), tr(lang, "dialog_look_in"));
      EXPECT_EQ(d->labelText(QFileDialog::FileType).toStdString(), tr(lang, "dialog_file_type"));
      EXPECT_EQ(d->labelText(QFileDialog::Reject).toStdString(), tr(lang, "cancel"));
      EXPECT_TRUE(same_path(d->directory().absolutePath().toStdString(), tmp / "start"));
    }
    EXPECT_EQ(folder->windowTitle().toStdString(), "pick");
    EXPECT_EQ(folder->fileMode(), QFileDialog::Directory);
    EXPECT_EQ(folder->labelText(QFileDialog::FileName).toStdString(),
              tr(lang, "dialog_folder_name"));
    EXPECT_EQ(folder->labelText(QFileDialog::Accept).toStdString(), tr(lang, "dialog_choose"));
    EXPECT_EQ(save->windowTitle().toStdString(), "copy");
    EXPECT_EQ(save->acceptMode(), QFileDialog::AcceptSave);
    // Our question replaces Qt's English one.
    EXPECT_TRUE(save->testOption(QFileDialog::DontConfirmOverwrite));
    EXPECT_EQ(save->labelText(QFileDialog::FileName).toStdString(), tr(lang, "dialog_file_name"));
    EXPECT_EQ(save->labelText(QFileDialog::Accept).toStdString(), tr(lang, "save"));
    EXPECT_EQ(save->nameFilters().join("|").toStdString(),
              "CSV (*.csv)|" + tr(lang, "all_files") + " (*.*)");

    // As shown: Qt renames the accept button as the name changes.
    save->show();
    QApplication::processEvents();
    EXPECT_EQ(visible_buttons(save.get()), sorted({tr(lang, "save"), tr(lang, "cancel")}));
    save->hide();
    folder->show();
    QApplication::processEvents();
    EXPECT_EQ(visible_buttons(folder.get()),
              sorted({tr(lang, "dialog_choose"), tr(lang, "cancel")}));
    folder->hide();
  }
}

TEST(Prompts, TheChosenFileAndFolderComeBack) {
  const TempDir tmp;
  fs::create_directories(tmp / "start" / "inner");
  const SaveFileRequest request{
      "copy", (tmp / "start").string(), "day.csv", "csv", {{"CSV", "*.csv"}}};
  when_open([](QWidget* d) { static_cast<QDialog*>(d)->accept(); });
  const auto file = choose_save_file(nullptr, request, "LT");
  ASSERT_TRUE(file.has_value());
  EXPECT_TRUE(same_path(*file, tmp / "start" / "day.csv"));

  when_open([](QWidget*) {});
  EXPECT_EQ(choose_save_file(nullptr, request, "LT"), std::nullopt);

  // The three ways a user picks a folder: typing its name, clicking it in
  // the list, or going into it.
  const std::function<void(QFileDialog*)> picks[] = {
      [](QFileDialog* d) { d->findChild<QLineEdit*>("fileNameEdit")->setText("inner"); },
      [](QFileDialog* d) {
        auto* list = d->findChild<QTreeView*>("treeView");
        QModelIndex found;
        for (int tries = 0; tries < 200 && !found.isValid(); ++tries) {
          QApplication::processEvents(QEventLoop::AllEvents, 10);
          const QModelIndexList hits = list->model()->match(
              list->model()->index(0, 0, list->rootIndex()), Qt::DisplayRole, "inner");
          if (!hits.isEmpty()) found = hits.front();
        }
        ASSERT_TRUE(found.isValid());
        list->selectionModel()->setCurrentIndex(
            found, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
      },
      [&](QFileDialog* d) {
        d->setDirectory(QString::fromStdString((tmp / "start" / "inner").string()));
      },
  };
  for (std::size_t i = 0; i < std::size(picks); ++i) {
    SCOPED_TRACE(i);
    when_open([&](QWidget* d) {
      picks[i](static_cast<QFileDialog*>(d));
      static_cast<QDialog*>(d)->accept();
    });
    const auto folder = choose_folder(nullptr, "pick", (tmp / "start").string(), "ET");
    ASSERT_TRUE(folder.has_value());
    EXPECT_TRUE(same_path(*folder, tmp / "start" / "inner")) << *folder;
  }
}
#endif

// Qt's own texts (its dialogs' menus, tool tips and column heads) follow
// the language: Qt's translation where it ships one, else the catalogue's
// words; nothing of the language before stays.
TEST(Prompts, QtTranslationsFollowTheLanguage) {
  const auto qt_text = [](const char* context, const char* source) {
    return QCoreApplication::translate(context, source).toStdString();
  };
  const struct {
    const char* language;
    bool shipped;
  } cases[] = {{"CZ", true}, {"LT", false}, {"PL", true}, {"SK", true}, {"DE", true},
               {"UA", true}, {"ET", false}, {"LV", true}, {"HU", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.language);
    EXPECT_EQ(use_qt_translation(c.language), c.shipped);
    EXPECT_EQ(QLocale().name().left(2).toStdString(), qt_language_name(c.language).toStdString());
    if (c.shipped) {
      EXPECT_NE(qt_text("QFileSystemModel", "Size"), "Size");
      EXPECT_NE(qt_text("QFileDialog", "Back"), "Back");
    } else {
      EXPECT_EQ(qt_text("QFileSystemModel", "Size"), tr(c.language, "qt_size"));
      EXPECT_EQ(qt_text("QFileDialog", "Back"), tr(c.language, "qt_back"));
      EXPECT_EQ(qt_text("QAbstractFileIconProvider", "Folder"), tr(c.language, "qt_folder"));
    }
  }
  EXPECT_EQ(qt_language_name("UA"), "uk");
  EXPECT_EQ(qt_language_name("CZ"), "cs");
  EXPECT_EQ(qt_language_name("ee"), "et");
  use_qt_translation("EN");
  EXPECT_EQ(qt_text("QFileSystemModel", "Size"), "Size");
}

#ifndef Q_OS_WIN
// Where Qt ships nothing, what its file dialog shows besides our labels.
TEST(Prompts, QtsOwnWordsInTheFileDialogWhereItHasNoTranslation) {
  const TempDir tmp;
  write_bytes(tmp / "day.csv", "x");
  for (const char* lang : {"LT", "ET"}) {
    SCOPED_TRACE(lang);
    use_qt_translation(lang);
    std::unique_ptr<QFileDialog> d(make_folder_dialog(nullptr, "pick", tmp.path().string(), lang));
    d->show();
    QApplication::processEvents();
    const QTreeView* list = d->findChild<QTreeView*>("treeView");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->model()->headerData(0, Qt::Horizontal).toString().toStdString(),
              tr(lang, "qt_name"));
    EXPECT_EQ(list->model()->headerData(3, Qt::Horizontal).toString().toStdString(),
              tr(lang, "qt_date_modified"));
    for (const auto& [name, key] : {std::pair{"backButton", "qt_back"},
                                    {"toParentButton", "qt_parent_folder"},
                                    {"newFolderButton", "qt_create_folder"},
                                    {"detailModeButton", "qt_detail_view"}}) {
      const QWidget* button = d->findChild<QWidget*>(name);
      ASSERT_NE(button, nullptr) << name;
      EXPECT_EQ(button->toolTip().toStdString(), tr(lang, key)) << name;
    }
  }
  use_qt_translation("EN");
}
#endif

// The window's own prompts follow a language switch: nothing of them stays
// in the language they were first made in.
TEST_F(LiveTest, DefaultPromptsSpeakTheLanguageChosenLast) {
  auto w = [&] {
    save_settings(configured_);
    MainWindow::Options o = options();
    o.message_box = nullptr;
    o.ask_question = nullptr;
    return std::make_unique<MainWindow>(std::move(o));
  }();
  for (const char* lang : {"EN", "LT", "UA"}) {
    SCOPED_TRACE(lang);
    choose(*w, "language_combo", QString::fromLatin1(lang));
    std::string title, ok;
    when_open([&](QWidget* d) {
      title = d->windowTitle().toStdString();
      ok = text_of(static_cast<QMessageBox*>(d)->button(QMessageBox::Ok));
    });
    click(*w, "about_button");
    EXPECT_EQ(title, tr(lang, "about_title"));
    EXPECT_EQ(ok, tr(lang, "button_ok"));
  }

  // The replace question too, from "Save as…".
  connect(*w);
  feed(*w, reading());
  const fs::path mine = root_ / "mine.csv";
  write_bytes(mine, "mine");
  save_answer_ = mine.string();
  std::vector<std::string> buttons;
  std::string body;
  when_open([&](QWidget* d) {
    body = static_cast<QMessageBox*>(d)->text().toStdString();
    buttons = visible_buttons(d);
  });
  click(*w, "save_as_button");
  EXPECT_EQ(body, tr("UA", "replace_question", {{"name", "mine.csv"}}));
  EXPECT_EQ(buttons, sorted({tr("UA", "button_yes"), tr("UA", "button_no")}));
  EXPECT_EQ(read_bytes(mine), "mine");  // closed without "Yes"
  use_qt_translation("EN");
}

}  // namespace
}  // namespace kaldo::testing
