// Photographs the dialogs the window opens, in the languages given (LT, CZ
// and UA when none are): the folder chooser, the save dialog, the question
// before a copy replaces a file, the alarm dialog's error box and the alarm
// dialog with the field at fault focused, the stop question and the close
// question, with a tray and without. Each dialog is opened for real,
// by its button, and photographed while it runs:
//   app_dialog_screenshots <folder> [language...]
#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <filesystem>
#include <iostream>
#include <memory>

#include "app/alarm_dialog.h"
#include "app/leaving.h"
#include "app/main_window.h"
#include "common/file_error.h"
#include "core/events.h"
#include "readings.h"
#include "screenshot_run.h"
#include "session_access.h"
#include "test_env.h"

namespace {

namespace fs = std::filesystem;
using kaldo::testing::wait_ms;
using kaldo::testing::when_open;

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: app_dialog_screenshots <folder> [language...]\n";
    return 2;
  }
  const kaldo::testing::ScreenshotRun run(argc, argv);
  const std::vector<std::string> languages = run.languages({"LT", "CZ", "UA"});

  const fs::path profile = kaldo::path_from_utf8(*kaldo::testing::get_env("USERPROFILE"));
  const fs::path documents = profile / "Documents";
  kaldo::testing::write_bytes(documents / "raport_marzec.csv", "x");
  kaldo::testing::write_bytes(documents / "notatki.txt", "x");
  fs::create_directories(documents / "Archiwum");

  for (const std::string& lang : languages) {
    const QString tag = QString::fromStdString(lang);
    kaldo::AppSettings settings = kaldo::AppSettings::defaults();
    settings.language = lang;
    settings.data_dir = kaldo::path_to_utf8(profile / ("data_" + lang));
    kaldo::save_settings(settings);
    fs::create_directories(profile / ("data_" + lang) / "2025");

    kaldo::MainWindow::Options options;
    options.port_lister = [] { return std::vector<std::string>{}; };
    auto window = std::make_unique<kaldo::MainWindow>(options);
    window->resize(1420, 900);
    window->show();
    // Connected and logging, so that there is a day file to copy.
    auto device = std::make_shared<kaldo::DeviceInfo>();
    device->model = "KALDO8";
    device->port = "/dev/ttyUSB3";
    device->temp_count = 8;
    kaldo::SessionTestAccess::queue(window->session()).put(kaldo::Connected{device});
    kaldo::StateSnapshot snapshot;
    snapshot.timestamp = kaldo::local_now();
    snapshot.readings = kaldo::testing::eight_readings({20, 21, 22, 23, 24, 25, 26, 27});
    snapshot.device = device;
    kaldo::SessionTestAccess::queue(window->session()).put(kaldo::Sampled{snapshot});
    window->session().pump();
    wait_ms(300);

    when_open(800, [&](QDialog* d) { run.save(d, "folder_chooser_" + tag + ".png"); });
    window->findChild<QPushButton*>("choose_folder_button")->click();

    // The save dialog, then a name that exists: the question.
    kaldo::testing::write_bytes(documents / "kopia.csv", "x");
    when_open(800, [&](QDialog* d) {
      run.save(d, "save_dialog_" + tag + ".png");
      // Typed, as a user would.
      d->findChild<QLineEdit*>("fileNameEdit")->setText("kopia.csv");
      when_open(800, [&](QDialog* question) {
        run.save(question, "replace_question_" + tag + ".png");
        static_cast<QMessageBox*>(question)->button(QMessageBox::No)->click();
      });
      d->accept();  // QDialog's public slot; QFileDialog's own is protected
    });
    window->findChild<QPushButton*>("save_as_button")->click();

    window->findChild<QPushButton*>("alarms_button")->click();
    wait_ms(300);
    auto* alarms = window->findChild<kaldo::AlarmDialog*>("alarm_dialog");
    alarms->rows[2].low->setText("abc");
    when_open(800, [&](QDialog* box) { run.save(box, "alarm_error_" + tag + ".png"); });
    alarms->save();
    wait_ms(300);
    run.save(alarms, "alarm_dialog_focus_" + tag + ".png");
    alarms->reject();

    // Stopping what is recorded asks; so does closing (here without a tray;
    // the tray's form is photographed on its own), both cancelled.
    when_open(800, [&](QDialog* box) { run.save(box, "stop_question_" + tag + ".png"); });
    window->findChild<QPushButton*>("toggle_button")->click();
    when_open(800, [&](QDialog* box) { run.save(box, "close_question_" + tag + ".png"); });
    window->close();
    {
      std::unique_ptr<QMessageBox> box(
          kaldo::make_choice_box(window.get(), kaldo::leave_question(lang, true).request));
      box->show();
      wait_ms(300);
      run.save(box.get(), "close_question_tray_" + tag + ".png");
    }
    window->close_in_order();
  }
  return 0;
}
