// Photographs the notifications dialog after a test message that the mail
// server refused (its own reply shown) and after one it took, in the
// languages given (PL and EN when none are). The servers are the real ones of
// the alarm-message tests, started here on 127.0.0.1 with a CA of their own:
//   app_notify_screenshots <folder> [language...]
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <filesystem>
#include <iostream>

#include "app/notify_dialog.h"
#include "child_process.h"
#include "notify/remote_alerts.h"
#include "screenshot_run.h"

namespace {

namespace fs = std::filesystem;
using namespace kaldo;

// Keeps the dialog alive by processing events until done() holds or ms milliseconds have passed.
// It does not tell which of the two ended the wait.
void wait_for(const std::function<bool()>& done, int ms) {
  QElapsedTimer waited;
  waited.start();
  while (!done() && waited.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 20);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: app_notify_screenshots <folder> [language...]\n";
    return 2;
  }
  testing::ScreenshotRun run(argc, argv);
  const std::vector<std::string> languages = run.languages({"PL", "EN"});

  // The process number in the name keeps two runs at the same time out of each other's folder.
  const fs::path work =
      fs::temp_directory_path() / ("kaldo_notify_shots_" + std::to_string(getpid()));
  // KALDO_NOTIFY_SERVERS is a string literal joined to the script's name at compile time. The
  // script must leave ca.pem, server.pem and server.key in the folder, as they are used below; the
  // quotes keep a path with blanks in one piece.
  const std::string make_ca = std::string("bash ") + KALDO_NOTIFY_SERVERS "/make_test_ca.sh '" +
                              (work / "ca").string() + "'";
  if (std::system(make_ca.c_str()) != 0) {
    std::cerr << "openssl could not make the test CA\n";
    return 1;
  }
  testing::ChildProcess servers(
      "/usr/bin/python3",
      {KALDO_NOTIFY_SERVERS "/notify_servers.py", "--cert", (work / "ca/server.pem").string(),
       "--key", (work / "ca/server.key").string(), "--out", (work / "received").string(), "--user",
       "logger", "--password", "right horse"});
  const std::string answer = servers.ask("smtp start");
  if (!answer.starts_with("ok ")) {
    std::cerr << "the mail server did not start: " << answer << "\n";
    return 1;
  }
  // The port follows the three characters of "ok ": an answer of "ok 2525" gives 2525.
  const int port = std::stoi(answer.substr(3));

  for (const std::string& language : languages) {
    // The refused message comes first, then the accepted one. Settings, hooks and dialog are made
    // anew each time, so nothing of the first result shows in the second picture.
    for (const bool passes : {false, true}) {
      AppSettings s;
      s.language = language;
      s.site_name = language == "PL" ? "Chłodnia 2" : "Cold room 2";
      s.notify.mail_enabled = true;
      s.notify.smtp_host = "127.0.0.1";
      s.notify.smtp_port = port;
      s.notify.smtp_user = "logger";
      s.notify.sender = "logger@site.example";
      s.notify.recipients = {"duty@site.example", "quality@site.example"};
      s.notify.escalation = {"manager@site.example"};
      // The server's certificate comes from the CA made above, so the mail client has to be given
      // that CA to accept it.
      s.notify.ca_file = (work / "ca/ca.pem").string();
      NotifyDialog::Hooks hooks;
      // The message really is sent to the local server, with the password as typed, so the text in
      // the picture is the outcome of a real exchange.
      hooks.send_test = [](const AppSettings& a, const std::string& password, Channel c) {
        return send_test_message(a, password, c, "pc-chlodnia", local_now());
      };
      hooks.status = [] { return OutboxSender::Status{}; };
      hooks.store = CredentialStore::Kind::secret_service;
      hooks.host = "pc-chlodnia";
      NotifyDialog dialog(nullptr, s, std::move(hooks));
      dialog.findChild<QLineEdit*>("notify_password")
          ->setText(passes ? "right horse" : "wrong horse");
      dialog.show();
      dialog.send_test();
      auto* result = dialog.findChild<QLabel*>("notify_result");
      // send_test() leaves a first text in the label, and the answer replaces it later.
      // Remembering that text lets the wait end on any change, whatever the language or the
      // result.
      const QString sending = result->text();
      wait_for([&] { return result->text() != sending; }, 20000);
      // The condition never holds, so this is a plain pause of 200 ms in which the dialog can lay
      // out and paint the answer.
      wait_for([] { return false; }, 200);
      run.save(&dialog, QString::fromStdString("notify_" + language +
                                               (passes ? "_passed" : "_failed") + ".png"));
      std::cout << "  " << result->text().toStdString() << "\n";
    }
  }
  // The servers are told to quit before the folder goes, since their certificate, key and output
  // folder are in it.
  servers.ask("quit");
  fs::remove_all(work);
  return 0;
}
