// The window's modal prompts as its panels use them: boxes over the window
// (or one of its dialogs), questions, the folder chooser, the save dialog,
// and the one way a copy or an export is given its target.
#pragma once

#include <QUrl>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "app/prompts.h"
#include "i18n/i18n.h"

class QWidget;

namespace kaldo {

class LoggerSession;

struct PromptFns {
  MessageBoxFn message_box;
  QuestionFn ask_question;
  FolderChooserFn choose_folder;
  SaveFileChooserFn choose_save_file;
  UrlOpenerFn open_url;
  ChoiceFn ask_choice;
};

class Prompter {
 public:
  // `closed`: true once the window has closed; an action that returns from
  // a prompt then stops.
  Prompter(QWidget* window, const LoggerSession& session, PromptFns fns,
           std::function<bool()> closed);

  QWidget* window() const { return window_; }
  const MessageBoxFn& message_box() const { return fns_.message_box; }
  bool closed() const { return closed_(); }
  // A catalogue text in the session's language now.
  std::string t(std::string_view key, const TrArgs& args = {}) const;

  // Over `owner`, else over the window.
  void message(MessageIcon icon, const std::string& title, const std::string& body,
               QWidget* owner = nullptr) const;
  // A settings file that could not be written: a box titled with the save error.
  void save_failure(const std::string& message, QWidget* owner = nullptr) const;
  // The index of the answer given; over the window.
  int choose(const ChoiceRequest& request) const { return fns_.ask_choice(window_, request); }
  std::optional<std::string> choose_folder(const std::string& title,
                                           const std::string& start) const;
  bool open_url(const QUrl& url) const { return fns_.open_url(url); }

  // What a save dialog's refusal and replace question say (catalogue keys).
  struct SaveTexts {
    const char* not_saved;         // the refusal's title
    const char* is_day_file;       // its body
    const char* replace_question;  // "{name}" exists: replace it?
  };
  // The save dialog opened where the session's rules say, a day file refused
  // before anything is asked, any other existing file replaced only when the
  // user agrees. Nothing when cancelled, refused or the window closed.
  std::optional<std::filesystem::path> choose_save_target(SaveFileRequest request,
                                                          const SaveTexts& texts) const;

 private:
  QWidget* window_;
  const LoggerSession& session_;
  PromptFns fns_;
  std::function<bool()> closed_;
};

}  // namespace kaldo
