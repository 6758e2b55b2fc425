// The window's modal questions and notices: message boxes, the folder
// chooser, the save-file dialog and the hand-over of a folder to the desktop's
// file manager. Each is a replaceable function, so tests answer them without
// a modal loop; the defaults are the platform's own.
#pragma once

#include <QUrl>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class QMessageBox;
class QWidget;

namespace kaldo {

enum class MessageIcon { error, warning, information };

// A modal box over `owner` with a title, a body and an OK button.
using MessageBoxFn = std::function<void(QWidget* owner, MessageIcon icon, const std::string& title,
                                        const std::string& body)>;

// The chosen folder, or nothing when the user cancelled.
using FolderChooserFn = std::function<std::optional<std::string>(
    QWidget* owner, const std::string& title, const std::string& start)>;

struct SaveFileRequest {
  std::string title;
  std::string proposed_name;   // a file name without folder
  std::string default_suffix;  // without the dot: "csv"
  // (label, pattern) pairs, in the order shown: {"CSV", "*.csv"}.
  std::vector<std::pair<std::string, std::string>> filters;
};

// The chosen file path, or nothing when the user cancelled.
using SaveFileChooserFn =
    std::function<std::optional<std::string>(QWidget* owner, const SaveFileRequest& request)>;

// Hands a local-file URL to the desktop; false when nothing took it.
using UrlOpenerFn = std::function<bool(const QUrl& url)>;

// The box the default MessageBoxFn shows, unopened; the caller owns it.
QMessageBox* make_message_box(QWidget* owner, MessageIcon icon, const std::string& title,
                              const std::string& body);

void show_message_box(QWidget* owner, MessageIcon icon, const std::string& title,
                      const std::string& body);
std::optional<std::string> choose_folder(QWidget* owner, const std::string& title,
                                         const std::string& start);
std::optional<std::string> choose_save_file(QWidget* owner, const SaveFileRequest& request);
// QDesktopServices: the desktop's handler for the URL, started without a shell.
bool open_url(const QUrl& url);

}  // namespace kaldo
