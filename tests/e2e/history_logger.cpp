// kaldo8_logger as a user runs it, who, once told to (the file named by the
// second argument appears), clicks "History…", picks the day given as the
// first argument and shows it, and stays on that page. What the page shows
// is printed on stdout for the end-to-end script:
//   history shown: <date> rows=<rows read> chart=<samples on its chart>
//   history at close: shown|gone
// With a command file, the user also does what each new line of it says:
// "stop" or "start" (the logging button), "ack NAME|COMMENT" (the acknowledge
// button, answering the dialog with that name and comment), "interval SECONDS"
// (the save interval chosen in its list); each is answered
// on stdout by "done <line>" or "failed <line>: <why>".
//   e2e_history_logger YYYY-MM-DD TRIGGER_FILE [COMMAND_FILE]
#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTimer>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "app/history_view.h"
#include "app/leaving.h"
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

// The person at the dialog: the name and comment of the "ack" line at hand.
struct Answer {
  std::string who;
  std::string comment;
  std::optional<std::string> refused;
  bool asked = false;
};

void run_command(kaldo::MainWindow& window, const std::string& line, Answer& answer) {
  const auto button = [&](const char* name) { return part<QPushButton>(window, name); };
  const bool logging = window.session().state().logging;
  if (line == "stop" || line == "start") {
    if (logging != (line == "stop")) {
      std::printf("failed %s: logging is already so\n", line.c_str());
      return;
    }
    button("toggle_button")->click();
    std::printf("done %s\n", line.c_str());
    return;
  }
  if (line.rfind("ack ", 0) == 0 && line.find('|') != std::string::npos) {
    const std::string rest = line.substr(4);
    answer = Answer{rest.substr(0, rest.find('|')), rest.substr(rest.find('|') + 1)};
    QPushButton* ack = button("acknowledge_button");
    if (ack == nullptr || !ack->isVisible()) {
      std::printf("failed %s: nothing to acknowledge\n", line.c_str());
      return;
    }
    ack->click();
    if (!answer.asked)
      std::printf("failed %s: no dialog\n", line.c_str());
    else if (answer.refused)
      std::printf("failed %s: %s\n", line.c_str(), answer.refused->c_str());
    else
      std::printf("done %s\n", line.c_str());
    return;
  }
  if (line.rfind("interval ", 0) == 0) {
    auto* combo = part<QComboBox>(window, "interval_combo");
    const int seconds = std::stoi(line.substr(9));
    for (std::size_t i = 0; i < kaldo::ALLOWED_INTERVALS.size(); ++i) {
      if (kaldo::ALLOWED_INTERVALS[i] != seconds) continue;
      combo->setCurrentIndex(static_cast<int>(i));
      emit combo->activated(static_cast<int>(i));
      std::printf("done %s\n", line.c_str());
      return;
    }
    std::printf("failed %s: no such interval\n", line.c_str());
    return;
  }
  std::printf("failed %s: unknown command\n", line.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) {
    std::fprintf(stderr, "usage: e2e_history_logger YYYY-MM-DD TRIGGER_FILE [COMMAND_FILE]\n");
    return 2;
  }
  const QDate day = QDate::fromString(QString::fromLatin1(argv[1]), Qt::ISODate);
  const std::filesystem::path trigger = argv[2];
  std::setvbuf(stdout, nullptr, _IOLBF, 0);

  QApplication app(argc, argv);
  QApplication::setApplicationName(kaldo::APP_NAME);
  QApplication::setApplicationVersion(kaldo::APP_VERSION);
  Answer answer;
  kaldo::MainWindow::Options options;
  options.acknowledge = [&answer](QWidget*, const kaldo::AcknowledgeRequest& request) {
    answer.asked = true;
    answer.refused = request.submit(answer.who, answer.comment);
  };
  // "Stop recording?" is answered Stop: the user means it.
  options.ask_choice = [](QWidget*, const kaldo::ChoiceRequest&) { return kaldo::STOP_ANSWER; };
  kaldo::MainWindow window(std::move(options));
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

  // Lines appended to the command file since the last look.
  QTimer commands;
  std::size_t done_lines = 0;
  QObject::connect(&commands, &QTimer::timeout, &window, [&] {
    if (argc != 4) return;
    std::ifstream in(argv[3]);
    std::string line;
    for (std::size_t n = 0; std::getline(in, line); ++n) {
      if (n < done_lines) continue;
      ++done_lines;
      run_command(window, line, answer);
    }
  });
  commands.start(100);
  const int status = app.exec();
  std::printf("history at close: %s\n", history_shown(window) ? "shown" : "gone");
  return status;
}
