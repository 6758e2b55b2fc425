// Photographs the acknowledge dialog in the languages given (PL and DE when
// none are), opened for real by the acknowledge button of a window whose
// instrument has one alarm standing and one that cleared unacknowledged:
// as it opens (the name offered from the last time), with a refusal (no
// comment), and filled in.
//   app_acknowledge_screenshots <folder> [language...]
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <iostream>
#include <memory>

#include "app/acknowledge_dialog.h"
#include "app/main_window.h"
#include "core/events.h"
#include "readings.h"
#include "screenshot_run.h"
#include "session_access.h"

namespace {

using kaldo::testing::wait_ms;
using kaldo::testing::when_open;

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: app_acknowledge_screenshots <folder> [language...]\n";
    return 2;
  }
  const kaldo::testing::ScreenshotRun run(argc, argv);
  const std::vector<std::string> languages = run.languages({"PL", "DE"});

  for (const std::string& lang : languages) {
    const QString tag = QString::fromStdString(lang);
    kaldo::AppSettings settings = kaldo::AppSettings::defaults();
    settings.language = lang;
    settings.acknowledged_by = "Anna Kowalska";
    settings.alarms[1] = {false, 0.0, true, 8.0};
    settings.alarms[4] = {true, -22.0, false, 0.0};
    kaldo::save_settings(settings);

    kaldo::MainWindow::Options options;
    options.port_lister = [] { return std::vector<std::string>{}; };
    auto window = std::make_unique<kaldo::MainWindow>(options);
    window->resize(1420, 900);
    window->show();
    auto device = std::make_shared<kaldo::DeviceInfo>();
    device->model = "KALDO8";
    device->port = "/dev/ttyUSB3";
    device->temp_count = 8;
    auto& queue = kaldo::SessionTestAccess::queue(window->session());
    queue.put(kaldo::Connected{device});
    // S2 too warm and S5 too cold; then S5 back in range, unacknowledged.
    for (const double s5 : {-23.5, -18.0}) {
      kaldo::StateSnapshot snapshot;
      snapshot.timestamp = kaldo::local_now();
      snapshot.readings = kaldo::testing::eight_readings({4, 9.5, 3, 5, s5, 2, 4, 6});
      snapshot.device = device;
      queue.put(kaldo::Sampled{snapshot});
      window->session().pump();
      wait_ms(100);
    }

    when_open(300, [&](QDialog* d) {
      auto* dialog = static_cast<kaldo::AcknowledgeDialog*>(d);
      run.save(dialog, "acknowledge_" + tag + ".png");
      dialog->submit();  // no comment yet: refused, the dialog stays
      wait_ms(100);
      run.save(dialog, "acknowledge_refused_" + tag + ".png");
      dialog->comment->setText(
          QString::fromUtf8(lang == "PL" ? "Drzwi komory zamknięte, towar przeniesiony do K2"
                                         : "Kammertür geschlossen, Ware in K2 umgelagert"));
      dialog->submit();
      wait_ms(100);
    });
    window->findChild<QPushButton*>("acknowledge_button")->click();
    wait_ms(200);
    run.save(window.get(), "acknowledged_window_" + tag + ".png");
    window->close_in_order();
  }
  return 0;
}
