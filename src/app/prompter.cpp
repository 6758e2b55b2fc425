#include "app/prompter.h"

#include "common/file_error.h"
#include "i18n/i18n.h"
#include "logger/logger_session.h"

namespace kaldo {

Prompter::Prompter(QWidget* window, const LoggerSession& session, PromptFns fns,
                   std::function<bool()> closed)
    : window_(window), session_(session), fns_(std::move(fns)), closed_(std::move(closed)) {}

std::string Prompter::t(std::string_view key, const TrArgs& args) const {
  return tr(session_.settings().language, key, args);
}

void Prompter::message(MessageIcon icon, const std::string& title, const std::string& body,
                       QWidget* owner) const {
  fns_.message_box(owner ? owner : window_, icon, title, body);
}

void Prompter::save_failure(const std::string& message, QWidget* owner) const {
  this->message(MessageIcon::error, t("save_error"), message, owner);
}

std::optional<std::string> Prompter::choose_folder(const std::string& title,
                                                   const std::string& start) const {
  return fns_.choose_folder(window_, title, start);
}

std::optional<std::filesystem::path> Prompter::choose_save_target(SaveFileRequest request,
                                                                  const SaveTexts& texts) const {
  request.start_folder = path_to_utf8(session_.copy_start_folder());
  const std::optional<std::string> chosen = fns_.choose_save_file(window_, request);
  if (!chosen || chosen->empty() || closed()) return std::nullopt;
  const std::filesystem::path destination = path_from_utf8(*chosen);
  // Refused before anything is asked: replacing a day file loses its rows.
  switch (session_.copy_target(destination)) {
    case LoggerSession::CopyTarget::day_file:
      message(MessageIcon::warning, t(texts.not_saved),
              t(texts.is_day_file) + "\n" + path_to_utf8(destination));
      return std::nullopt;
    case LoggerSession::CopyTarget::existing_file:
      if (!fns_.ask_question(
              window_, t("replace_title"),
              t(texts.replace_question, {{"name", path_to_utf8(destination.filename())}})) ||
          closed())
        return std::nullopt;
      break;
    case LoggerSession::CopyTarget::new_file:
      break;
  }
  return destination;
}

}  // namespace kaldo
