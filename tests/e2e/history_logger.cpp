// kaldo8_logger as a user runs it, who, once told to (the file named by the
// second argument appears), clicks "History…", picks the day given as the
// first argument and shows it, and stays on that page. What the page shows
// is printed on stdout for the end-to-end script:
//   history shown: <date> rows=<rows read> chart=<samples on its chart>
//   history at close: shown|gone
//   e2e_history_logger YYYY-MM-DD TRIGGER_FILE
#include <QApplication>
#include <QCalendarWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTimer>
#include <cstdio>
#include <filesystem>
#include <string>

#include "app/history_view.h"
#include "app/main_window.h"
#include "app/signal_bridge.h"
#include "chart/gui/temperature_chart.h"

namespace {

template <typename T>
T* part(const QWidget& window, const char* name) {
  return window.findChild<T*>(QString::fromLatin1(name));
}

bool history_shown(const kaldo::MainWindow& window) {
  const auto* pages = part<QStackedWidget>(window, "pages");
  const auto* view = part<kaldo::HistoryView>(window, "history_view");
  return pages != nullptr && view != nullptr && pages->currentWidget() == view;
}

// What a user does with the mouse: the toolbar button, the day, "Show".
void show_day(kaldo::MainWindow& window, const QDate& day) {
  auto* open = part<QPushButton>(window, "history_button");
  if (open == nullptr) {
    std::printf("history failed: no history button\n");
    return;
  }
  open->click();
  auto* calendar = part<QCalendarWidget>(window, "history_calendar");
  auto* count = part<QSpinBox>(window, "history_days");
  auto* show = part<QPushButton>(window, "history_show_button");
  if (calendar == nullptr || count == nullptr || show == nullptr) {
    std::printf("history failed: the chooser did not open\n");
    return;
  }
  calendar->setSelectedDate(day);
  count->setValue(1);
  show->click();
  const auto* view = part<kaldo::HistoryView>(window, "history_view");
  if (!history_shown(window)) {
    std::printf("history failed: no page after Show\n");
    return;
  }
  std::printf("history shown: %s rows=%d chart=%zu\n",
              kaldo::format_date(view->range().first).c_str(), view->statistics().rows,
              view->chart()->samples().size());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: e2e_history_logger YYYY-MM-DD TRIGGER_FILE\n");
    return 2;
  }
  const QDate day = QDate::fromString(QString::fromLatin1(argv[1]), Qt::ISODate);
  const std::filesystem::path trigger = argv[2];
  std::setvbuf(stdout, nullptr, _IOLBF, 0);

  QApplication app(argc, argv);
  QApplication::setApplicationName(kaldo::APP_NAME);
  QApplication::setApplicationVersion(kaldo::APP_VERSION);
  kaldo::MainWindow window;
  kaldo::close_on_termination_signals(&window, [&window] { window.close_in_order(); });
  window.show();

  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, &window, [&] {
    std::error_code ec;
    if (!std::filesystem::exists(trigger, ec)) return;
    watch.stop();
    show_day(window, day);
  });
  watch.start(100);
  const int status = app.exec();
  std::printf("history at close: %s\n", history_shown(window) ? "shown" : "gone");
  return status;
}
