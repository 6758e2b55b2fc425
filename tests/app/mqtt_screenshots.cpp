// Not a test: the MQTT settings dialog and the window's footer with the
// link's state, in the languages named (all ten without any).
//   app_mqtt_screenshots <folder> [language...]
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <iostream>

#include "app/main_window.h"
#include "app/mqtt_dialog.h"
#include "app/mqtt_link.h"
#include "event_loop.h"
#include "i18n/i18n.h"
#include "screenshot_run.h"
#include "settings/settings.h"

// Each language gives three pictures: the dialog as filled in, the same dialog with a refused
// prefix, and the main window once its link has failed.
int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: app_mqtt_screenshots <folder> [language...]\n";
    return 2;
  }
  kaldo::testing::ScreenshotRun run(argc, argv);
  const std::vector<std::string> languages =
      run.languages({"PL", "CZ", "SK", "EN", "DE", "UA", "LT", "LV", "ET", "HU"});
  for (const auto& lang : languages) {
    kaldo::MqttSettings m;
    m.enabled = true;
    m.host = "broker.chlodnie.example";
    m.port = 8883;
    m.tls = true;
    m.ca_file = "C:\\ProgramData\\ORVIK\\ca.pem";
    m.user = "room7";
    m.logger_name = "room7";
    // Both callbacks are null, so save() below may only be called with input that the dialog's
    // checks refuse.
    kaldo::MqttDialog d(nullptr, m, "Chłodnia Północ", lang, true, nullptr, nullptr);
    d.show();
    kaldo::testing::run_for(50);
    run.save(&d, QString::fromStdString("mqtt_dialog_" + lang + ".png"));
    // The wildcard stops the save at the prefix check, which leaves the fault's text in the dialog
    // for the second picture.
    d.prefix->setText("kaldo8/#");
    d.save();
    run.save(&d, QString::fromStdString("mqtt_dialog_fault_" + lang + ".png"));

    kaldo::AppSettings s = kaldo::AppSettings::defaults();
    s.language = lang;
    s.site_name = "North";
    s.mqtt = m;
    s.mqtt.tls = false;
    s.mqtt.host = "127.0.0.1";
    s.mqtt.port = 9;
    // The window is given no settings of its own, so they have to be saved before it is built.
    kaldo::save_settings(s);
    kaldo::MainWindow window;
    window.show();
    auto* link = window.findChild<kaldo::MqttLink*>("mqtt_link");
    // The result is not looked at: without an error after 20 seconds the picture is taken all the
    // same.
    kaldo::testing::run_until([&] { return !link->shown().error.empty(); }, 20000);
    kaldo::testing::run_for(200);
    run.save(&window, QString::fromStdString("mqtt_window_" + lang + ".png"));
  }
  return 0;
}
