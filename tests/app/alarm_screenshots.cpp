// The window connected to the simulated instrument with alarms standing, for
// screenshots of the alarm alerts:
//   app_alarm_screenshots <folder> [language] [held]
// Prints "alarm" with the first alarm (its notification shows for three
// seconds), saves the window with its acknowledge button at the default and
// the minimum size, prints "ready" and keeps
// running, so that a script can photograph the tray icon, its notification
// and its menu on a real display, until the tray menu closes the program
// (exit code 0) or two minutes pass (exit code 3). With "held", no probe is
// in alarm: the data folder is held by a logger on another computer, so
// nothing is recorded, and that alone is the alarm.
#include <QApplication>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <string_view>

#include "app/alarm_notifier.h"
#include "app/main_window.h"
#include "common/file_error.h"
#include "event_loop.h"
#include "screenshot_run.h"
#include "session_access.h"
#include "sim/simulator.h"
#include "storage/folder_lock.h"

using kaldo::testing::run_for;
using kaldo::testing::run_until;

namespace {

// An amber alarm beside the red ones, and the window with its acknowledge
// button at the default and the minimum size.
bool show_probe_alarms(kaldo::MainWindow& window, kaldo::sim::Simulator& sim,
                       const kaldo::testing::ScreenshotRun& run, const std::string& language) {
  // A probe that was there and is gone: an amber alarm beside the red one.
  sim.command("present 3 off");
  const auto s3_missing = [&] {
    const auto& live = kaldo::SessionTestAccess::live_sample(window.session());
    return live && live->status_at(2) == kaldo::ProbeStatus::missing;
  };
  if (!run_until(s3_missing, 30000)) {
    std::cerr << "S3 not missing\n";
    return false;
  }
  run_for(1200);
  auto* acknowledge = window.findChild<QPushButton*>("acknowledge_button");
  if (acknowledge == nullptr || !acknowledge->isVisible()) {
    std::cerr << "no acknowledge button\n";
    return false;
  }
  run.save(&window, QString::fromStdString("alarm_window_" + language + ".png"));
  window.resize(window.minimumSize());
  run_for(500);
  run.save(&window, QString::fromStdString("alarm_window_" + language + "_minimum.png"));
  window.resize(1420, 900);
  run_for(500);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: app_alarm_screenshots <folder> [language] [held]\n";
    return 2;
  }
  const kaldo::testing::ScreenshotRun run(argc, argv);
  const std::string language = argc > 2 ? argv[2] : "EN";
  const bool held = argc > 3 && std::string_view(argv[3]) == "held";

  // The three tray icons, side by side at the usual sizes.
  {
    QPixmap icons(3 * (64 + 32 + 16 + 12), 64);
    icons.fill(Qt::white);
    QPainter p(&icons);
    int x = 0;
    for (const auto level :
         {kaldo::AlertLevel::none, kaldo::AlertLevel::amber, kaldo::AlertLevel::red}) {
      for (const int size : {64, 32, 16}) {
        p.drawPixmap(x, 0, kaldo::alert_icon(level).pixmap(size));
        x += size + 4;
      }
    }
    p.end();
    icons.save(QString::fromLocal8Bit(argv[1]) + "/tray_icons.png");
  }

  kaldo::AppSettings settings = kaldo::AppSettings::defaults();
  settings.language = language;
  if (held) {
    // Another computer's logger writes there: its lock is never taken over.
    const std::filesystem::path data = kaldo::path_from_utf8(settings.data_dir);
    std::filesystem::create_directories(data);
    std::ofstream(data / kaldo::FolderLock::FILE_NAME, std::ios::binary)
        << kaldo::format_lock({4242, "CHLODNIA-2", "magazyn", std::nullopt, ""});
  } else {
    settings.alarms[0] = {true, 2.0, true, 8.0};
    settings.alarms[1] = {true, 2.0, true, 8.0};
  }
  kaldo::save_settings(settings);

  kaldo::sim::Simulator sim;
  sim.command("temp 1 9.4");
  sim.command("temp 2 4.1");
  kaldo::MainWindow::Options options;
  options.port_lister = [path = sim.path()] { return std::vector<std::string>{path}; };
  kaldo::MainWindow window(options);
  window.resize(1420, 900);
  window.show();

  const auto first_alarm = [&] {
    if (!held) return window.session().state().measurements >= 1;
    return kaldo::SessionTestAccess::alert_input(window.session()).not_saving ==
           kaldo::NotSaving::folder_held;
  };
  if (!run_until(first_alarm, 30000)) {
    std::cerr << (held ? "the folder is not held\n" : "no sample from the simulator\n");
    return 1;
  }
  // Time for a picture of the first notification.
  std::cout << "alarm" << std::endl;
  run_for(3000);
  if (held) {
    run.save(&window, QString::fromStdString("held_window_" + language + ".png"));
  } else if (!show_probe_alarms(window, sim, run, language)) {
    return 1;
  }
  std::cout << "ready" << std::endl;

  bool timed_out = false;
  QTimer::singleShot(120000, [&] {
    timed_out = true;
    window.close();
  });
  QApplication::exec();
  return timed_out ? 3 : 0;
}
