// Writes PNG screenshots of the main window in every language at the
// default and the minimum size: app_screenshots <folder>.
#include <QApplication>
#include <QComboBox>
#include <iostream>

#include "app/main_window.h"
#include "screenshot_run.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: app_screenshots <folder>\n";
    return 2;
  }
  const kaldo::testing::ScreenshotRun run(argc, argv);

  kaldo::MainWindow::Options options;
  options.port_lister = [] { return std::vector<std::string>{}; };
  kaldo::MainWindow window(options);
  window.show();
  for (const auto code : kaldo::LANGUAGES) {
    const QString lang = QString::fromLatin1(code.data(), code.size());
    auto* combo = window.findChild<QComboBox*>("language_combo");
    combo->setCurrentText(lang);
    emit combo->activated(combo->currentIndex());
    for (const QSize size : {QSize(1420, 900), window.minimumSize()}) {
      window.resize(size);
      for (int i = 0; i < 5; ++i) QApplication::processEvents();
      window.session().tick();
      QApplication::processEvents();
      run.save(&window,
               QString("main_%1_%2x%3.png").arg(lang).arg(size.width()).arg(size.height()));
    }
  }
  return 0;
}
