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
#include <string>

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

  std::unique_ptr<MainWindow> make_window() {
    MainWindow::Options options;
    options.port_lister = [] { return std::vector<std::string>{}; };
    options.monotonic = [this] { return clock_; };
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
};

}  // namespace kaldo::testing
