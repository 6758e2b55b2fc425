// What both screenshot programs start with: Qt on the offscreen platform
// unless the caller chose another, settings and data in a throw-away home,
// and the output folder named first on the command line.
#pragma once

#include <QApplication>
#include <QDir>
#include <QString>
#include <QTemporaryDir>
#include <QWidget>
#include <cstdlib>
#include <iostream>

namespace kaldo::testing {

class ScreenshotRun {
 public:
  // argv[1] is the output folder: the caller has checked that it is given.
  ScreenshotRun(int& argc, char** argv) : app_(argc, argv), out_(QString::fromLocal8Bit(argv[1])) {
    out_.mkpath(".");
  }

  // Saves a picture of `widget` as `name` in the output folder and prints its path.
  void save(QWidget* widget, const QString& name) const {
    const QString path = out_.filePath(name);
    widget->grab().save(path);
    std::cout << path.toStdString() << "\n";
  }

 private:
  // Set up before the application: Qt takes its platform, and the window its
  // folders, from the environment.
  struct Home {
    Home() {
      if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
      setenv("LOCALAPPDATA", (dir.path() + "/local").toLocal8Bit().constData(), 1);
      setenv("USERPROFILE", (dir.path() + "/profile").toLocal8Bit().constData(), 1);
    }
    QTemporaryDir dir;
  };

  Home home_;
  QApplication app_;
  QDir out_;
};

}  // namespace kaldo::testing
