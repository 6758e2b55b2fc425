// Writes PNG screenshots of the window at work: connected to the simulated
// instrument with a probe in alarm and one missing, the alarm dialog, and the
// error box it shows for a bad threshold: app_live_screenshots <folder>.
#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <functional>
#include <iostream>

#include "app/alarm_dialog.h"
#include "app/main_window.h"
#include "screenshot_run.h"
#include "sim/simulator.h"

namespace {

// Runs the event loop until `done` or the time-out; false on the time-out.
bool run_until(const std::function<bool()>& done, int timeout_ms) {
  QElapsedTimer waited;
  waited.start();
  while (!done()) {
    if (waited.elapsed() > timeout_ms) return false;
    QApplication::processEvents(QEventLoop::AllEvents, 50);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: app_live_screenshots <folder>\n";
    return 2;
  }
  const kaldo::testing::ScreenshotRun run(argc, argv);

  kaldo::AppSettings settings = kaldo::AppSettings::defaults();
  settings.language = argc > 2 ? argv[2] : "EN";
  settings.alarms[2] = {true, 5.0, true, 25.0};
  kaldo::save_settings(settings);

  kaldo::sim::Simulator sim;
  kaldo::MainWindow::Options options;
  options.port_lister = [path = sim.path()] { return std::vector<std::string>{path}; };
  // Boxes are shown without a modal loop and photographed.
  options.message_box = [&](QWidget* owner, kaldo::MessageIcon icon, const std::string& title,
                            const std::string& body) {
    QMessageBox* box = kaldo::make_message_box(owner, icon, title, body, settings.language);
    box->show();
    run_until([] { return false; }, 300);
    run.save(box, "error_box.png");
    delete box;
  };
  kaldo::MainWindow window(options);
  window.resize(1420, 900);
  window.show();

  if (!run_until([&] { return window.session().measurement_count() >= 1; }, 30000)) {
    std::cerr << "no sample from the simulator\n";
    return 1;
  }
  sim.command("temp 3 27.5");
  sim.command("present 7 off");
  if (!run_until([&] { return window.session().measurement_count() >= 2; }, 30000)) {
    std::cerr << "no second sample\n";
    return 1;
  }
  run_until([] { return false; }, 1200);  // a clock tick for the countdown
  run.save(&window, "live_connected.png");

  window.findChild<QPushButton*>("alarms_button")->click();
  run_until([] { return false; }, 300);
  auto* dialog = window.findChild<kaldo::AlarmDialog*>("alarm_dialog");
  run.save(dialog, "alarm_dialog.png");
  dialog->rows[0].low_enabled->setChecked(true);
  dialog->rows[0].high_enabled->setChecked(true);
  dialog->rows[0].low->setText("40");
  dialog->rows[0].high->setText("30,5");
  dialog->_save();
  dialog->reject();
  return 0;
}
