// A main window in a temporary home: settings and data folders point into a
// fresh directory, the worker finds no ports, and the monotonic clock is a
// number the test moves.
#pragma once

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QTreeWidgetItem>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "app/main_window.h"
#include "app/widgets.h"

namespace kaldo::testing {

class AppTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(home_.isValid());
    root_ = std::filesystem::path(home_.path().toStdString());
    setenv("LOCALAPPDATA", (root_ / "local").c_str(), 1);
    setenv("USERPROFILE", (root_ / "profile").c_str(), 1);
  }

  // A message box as the window asked for it.
  struct Box {
    MessageIcon icon;
    std::string title;
    std::string body;
    QWidget* owner;
  };

  std::unique_ptr<MainWindow> make_window() {
    MainWindow::Options options;
    options.port_lister = [] { return std::vector<std::string>{}; };
    options.monotonic = [this] {
      if (clock_fails_) throw std::runtime_error("clock failed");
      return clock_;
    };
    // Every prompt is answered at once, so no test waits for a click.
    options.message_box = [this](QWidget* owner, MessageIcon icon, const std::string& title,
                                 const std::string& body) {
      boxes_.push_back({icon, title, body, owner});
    };
    options.choose_folder = [this](QWidget*, const std::string& title, const std::string& start) {
      folder_requests_.emplace_back(title, start);
      return folder_answer_;
    };
    options.choose_save_file = [this](QWidget*, const SaveFileRequest& request) {
      save_requests_.push_back(request);
      return save_answer_;
    };
    options.open_url = [this](const QUrl& url) {
      opened_urls_.push_back(url);
      return open_url_result_;
    };
    return std::make_unique<MainWindow>(options);
  }

  static std::string text(const QTreeWidgetItem* item, int column) {
    return item->text(column).toStdString();
  }
  static std::string tag(const QTreeWidgetItem* item) {
    return RowTable::row_tag(item).toStdString();
  }

  QTemporaryDir home_;
  std::filesystem::path root_;
  double clock_ = 1000.0;
  bool clock_fails_ = false;

  std::vector<Box> boxes_;
  std::optional<std::string> folder_answer_;
  std::vector<std::pair<std::string, std::string>> folder_requests_;
  std::optional<std::string> save_answer_;
  std::vector<SaveFileRequest> save_requests_;
  std::vector<QUrl> opened_urls_;
  bool open_url_result_ = true;
};

}  // namespace kaldo::testing
