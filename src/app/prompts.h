// The window's modal questions and notices: message boxes, a Yes/No
// question, a choice among labelled answers, the folder chooser, the save-file dialog and the
// hand-over of a folder to the desktop's file manager. Each is a replaceable function, so tests
// answer them without a modal loop. The defaults below take the language of their own labels and
// buttons; the window binds its current one.
#pragma once

#include <QUrl>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class QFileDialog;
class QMessageBox;
class QWidget;

namespace kaldo {

enum class MessageIcon { error, warning, information };

// A modal box over `owner` with a title, a body and an OK button.
using MessageBoxFn = std::function<void(QWidget* owner, MessageIcon icon, const std::string& title,
                                        const std::string& body)>;

// A modal question with Yes and No buttons; true for Yes only.
using QuestionFn =
    std::function<bool(QWidget* owner, const std::string& title, const std::string& body)>;

// A question answered with one of several labelled buttons.
struct ChoiceRequest {
  std::string title;
  std::string body;
  std::vector<std::string> answers;  // the buttons' labels, in the order shown
  int default_answer = 0;            // Enter
  // Escape, the box's own close button, or the box ended from outside.
  int cancel_answer = 0;
};

// The index of the answer given.
using ChoiceFn = std::function<int(QWidget* owner, const ChoiceRequest& request)>;

// The chosen folder, or nothing when the user cancelled.
using FolderChooserFn = std::function<std::optional<std::string>(
    QWidget* owner, const std::string& title, const std::string& start)>;

struct SaveFileRequest {
  std::string title;
  std::string start_folder;    // the folder it opens in
  std::string proposed_name;   // a file name without folder
  std::string default_suffix;  // without the dot: "csv"
  // (label, pattern) pairs, in the order shown: {"CSV", "*.csv"}.
  std::vector<std::pair<std::string, std::string>> filters;
};

// The chosen file path, or nothing when the user cancelled. An existing file
// is not questioned here: the caller decides.
using SaveFileChooserFn =
    std::function<std::optional<std::string>(QWidget* owner, const SaveFileRequest& request)>;

// Hands a local-file URL to the desktop; false when nothing took it.
using UrlOpenerFn = std::function<bool(const QUrl& url)>;

// The boxes and dialogs the defaults show, unopened; the caller owns them.
// Their buttons and labels are in `language`; on Windows the file dialogs
// are the system's own, in the system's language.
QMessageBox* make_message_box(QWidget* owner, MessageIcon icon, const std::string& title,
                              const std::string& body, std::string_view language);
QMessageBox* make_question_box(QWidget* owner, const std::string& title, const std::string& body,
                               std::string_view language);
QMessageBox* make_choice_box(QWidget* owner, const ChoiceRequest& request);
QFileDialog* make_folder_dialog(QWidget* owner, const std::string& title, const std::string& start,
                                std::string_view language);
QFileDialog* make_save_dialog(QWidget* owner, const SaveFileRequest& request,
                              std::string_view language);

void show_message_box(QWidget* owner, MessageIcon icon, const std::string& title,
                      const std::string& body, std::string_view language);
bool ask_question(QWidget* owner, const std::string& title, const std::string& body,
                  std::string_view language);
int ask_choice(QWidget* owner, const ChoiceRequest& request);
std::optional<std::string> choose_folder(QWidget* owner, const std::string& title,
                                         const std::string& start, std::string_view language);
std::optional<std::string> choose_save_file(QWidget* owner, const SaveFileRequest& request,
                                            std::string_view language);
// QDesktopServices: the desktop's handler for the URL, started without a shell.
bool open_url(const QUrl& url);

}  // namespace kaldo
