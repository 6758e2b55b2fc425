// What the screenshot programs start with: Qt on the offscreen platform
// unless the caller chose another, settings and data in a throw-away home,
// and the output folder named first on the command line.
#pragma once

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QString>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

namespace kaldo::testing {

class ScreenshotRun {
 public:
  // argv[1] is the output folder: the caller has checked that it is given.
  ScreenshotRun(int& argc, char** argv) : app_(argc, argv), out_(QString::fromLocal8Bit(argv[1])) {
    out_.mkpath(".");
    // What follows the folder, once Qt has taken out its own options.
    for (int i = 2; i < argc; ++i) rest_.emplace_back(argv[i]);
  }

  // The languages named after the output folder, or `fallback` when none are.
  std::vector<std::string> languages(std::vector<std::string> fallback) const {
    return rest_.empty() ? fallback : rest_;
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
  std::vector<std::string> rest_;
};

// Lets the event loop run for `ms` milliseconds.
inline void wait_ms(int ms) {
  QElapsedTimer waited;
  waited.start();
  while (waited.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 20);
}

// Runs `act` on the next modal dialog once it is open and has had
// `settle_ms` to settle (a file list fills in the background); `act` closes
// it, or it is cancelled.
inline void when_open(int settle_ms, std::function<void(QDialog*)> act) {
  auto* timer = new QTimer;
  timer->setInterval(20);
  QObject::connect(timer, &QTimer::timeout, [timer, settle_ms, act = std::move(act)] {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (dialog == nullptr || !dialog->isVisible()) return;
    timer->stop();
    timer->deleteLater();
    wait_ms(settle_ms);
    act(dialog);
    if (dialog->isVisible()) dialog->reject();
  });
  timer->start();
}

}  // namespace kaldo::testing
