// Writes PNG screenshots of the main window in every language at the
// default and the minimum size: app_screenshots <folder>.
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QTemporaryDir>
#include <cstdlib>
#include <iostream>

#include "app/main_window.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: app_screenshots <folder>\n";
    return 2;
  }
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QTemporaryDir home;
  setenv("LOCALAPPDATA", (home.path() + "/local").toLocal8Bit().constData(), 1);
  setenv("USERPROFILE", (home.path() + "/profile").toLocal8Bit().constData(), 1);
  QApplication app(argc, argv);
  const QDir out(QString::fromLocal8Bit(argv[1]));
  out.mkpath(".");

  kaldo::MainWindow::Options options;
  options.port_lister = [] { return std::vector<std::string>{}; };
  kaldo::MainWindow window(options);
  window.show();
  for (const auto code : kaldo::LANGUAGES) {
    const QString lang = QString::fromLatin1(code.data(), code.size());
    window.language_combo->setCurrentText(lang);
    window._change_language();
    for (const QSize size : {QSize(1420, 900), QSize(1050, 680)}) {
      window.resize(size);
      for (int i = 0; i < 5; ++i) QApplication::processEvents();
      window._clock_tick();
      QApplication::processEvents();
      const QString name =
          out.filePath(QString("main_%1_%2x%3.png").arg(lang).arg(size.width()).arg(size.height()));
      window.grab().save(name);
      std::cout << name.toStdString() << "\n";
    }
  }
  return 0;
}
