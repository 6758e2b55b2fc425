// Writes PNG screenshots of the window at work: connected to the simulated
// instrument with a probe in alarm and one missing, the alarm dialog, the
// error box it shows for a bad threshold, logging while the data folder
// cannot be written, and the instrument lost after that:
// app_live_screenshots <folder> [language].
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>

#include "app/alarm_dialog.h"
#include "app/main_window.h"
#include "event_loop.h"
#include "screenshot_run.h"
#include "session_access.h"
#include "sim/simulator.h"

using kaldo::testing::run_for;
using kaldo::testing::run_until;

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: app_live_screenshots <folder>\n";
    return 2;
  }
  const kaldo::testing::ScreenshotRun run(argc, argv);

  kaldo::AppSettings settings = kaldo::AppSettings::defaults();
  settings.language = argc > 2 ? argv[2] : "EN";
  settings.alarms[2] = {true, 5.0, true, 25.0};
  // Probes named for their places (one with ";" and quotes, one of 40
  // characters), one with a delay and a hysteresis, one not in use.
  settings.alarms[0].name = "Mroźnia 1";
  settings.alarms[1].name = "Chłodnia \"B\"; regał 2";
  settings.alarms[2].name = "Lada chłodnicza";
  settings.alarms[2].delay_minutes = 0;
  settings.alarms[2].hysteresis = 0.5;
  settings.alarms[3].name = "Magazyn leków, szafa 3, półka górna, lew";
  settings.alarms[4].delay_minutes = 15;
  settings.alarms[5].in_use = false;
  kaldo::save_settings(settings);

  auto instrument = std::make_unique<kaldo::sim::Simulator>();
  kaldo::sim::Simulator& sim = *instrument;
  kaldo::MainWindow::Options options;
  options.port_lister = [path = sim.path()] { return std::vector<std::string>{path}; };
  // Boxes are shown without a modal loop and photographed.
  options.message_box = [&](QWidget* owner, kaldo::MessageIcon icon, const std::string& title,
                            const std::string& body) {
    QMessageBox* box = kaldo::make_message_box(owner, icon, title, body, settings.language);
    box->show();
    run_for(300);
    run.save(box, "error_box.png");
    delete box;
  };
  kaldo::MainWindow window(options);
  window.resize(1420, 900);
  window.show();

  if (!run_until([&] { return window.session().state().measurements >= 1; }, 30000)) {
    std::cerr << "no sample from the simulator\n";
    return 1;
  }
  sim.command("temp 3 27.5");
  sim.command("present 7 off");
  if (!run_until([&] { return window.session().state().measurements >= 2; }, 30000)) {
    std::cerr << "no second sample\n";
    return 1;
  }
  run_for(1200);  // a clock tick for the countdown
  run.save(&window, "live_connected.png");

  window.findChild<QPushButton*>("alarms_button")->click();
  run_for(300);
  auto* dialog = window.findChild<kaldo::AlarmDialog*>("alarm_dialog");
  run.save(dialog, "alarm_dialog.png");
  dialog->rows[0].low_enabled->setChecked(true);
  dialog->rows[0].high_enabled->setChecked(true);
  dialog->rows[0].low->setText("40");
  dialog->rows[0].high->setText("30,5");
  dialog->save();
  dialog->reject();

  // Logging into a data folder that a file has taken the place of: every row
  // fails until the folder is back.
  sim.command("temp 3 20");
  if (!window.session().state().logging) window.findChild<QPushButton*>("toggle_button")->click();
  const std::filesystem::path folder =
      kaldo::SessionTestAccess::recorder(window.session()).data_dir();
  auto* mark = window.findChild<QLabel*>("footer_mark");
  const QString ok_mark = mark->text();
  std::filesystem::remove_all(folder);
  std::ofstream(folder) << "not a folder\n";
  if (!run_until([&] { return mark->text() != ok_mark; }, 30000)) {
    std::cerr << "no sample while the folder is gone\n";
    return 1;
  }
  run_for(6000);  // a second failed poll, counted in one entry
  run.save(&window, "save_error.png");
  std::filesystem::remove(folder);
  if (!run_until([&] { return mark->text() == ok_mark; }, 30000)) {
    std::cerr << "no sample after the folder came back\n";
    return 1;
  }

  // The cable pulled: the last readings stay, greyed, with the banner.
  instrument.reset();
  if (!run_until([&] { return window.session().state().connection == kaldo::Connection::lost; },
                 30000)) {
    std::cerr << "the lost instrument was not noticed\n";
    return 1;
  }
  run_for(1200);
  run.save(&window, "lost_instrument.png");
  return 0;
}
