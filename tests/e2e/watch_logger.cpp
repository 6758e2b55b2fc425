// kaldo8_logger as it runs (one copy per settings folder, the window, an
// orderly close on SIGTERM), telling the end-to-end scripts and the live
// figures what its session shows, one line on stdout per change, each after
// the wall clock's milliseconds since the epoch:
//   <ms> started first|handed_over|other
//   <ms> connection demo|connected|lost
//   <ms> footer <kind>[: <error text>]
//   <ms> entry <key>: <the entry's EN text>
//   <ms> row <the row's HH:MM:SS> <file name>
//   <ms> alarm S<n> <the alarm file's kind: ALARM_GORNY, ALARM_USTAPIL, ...>
//   <ms> alerts none|amber|red [instrument] [not_saving] [S<n>...], "~" after one
//        that ended and waits to be acknowledged
//   e2e_watch_logger
#include <QApplication>
#include <chrono>
#include <cstdio>
#include <string>

#include "app/app_info.h"
#include "app/main_window.h"
#include "app/signal_bridge.h"
#include "app/single_instance.h"
#include "settings/settings.h"

namespace {

long long now_ms() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

void say(const std::string& line) { std::printf("%lld %s\n", now_ms(), line.c_str()); }

const char* connection_name(kaldo::Connection c) {
  switch (c) {
    case kaldo::Connection::demo:
      return "demo";
    case kaldo::Connection::connected:
      return "connected";
    case kaldo::Connection::lost:
      return "lost";
  }
  return "?";
}

const char* footer_name(kaldo::Footer::Kind kind) {
  using Kind = kaldo::Footer::Kind;
  switch (kind) {
    case Kind::none:
      return "none";
    case Kind::demo:
      return "demo";
    case Kind::auto_save:
      return "auto_save";
    case Kind::save_stopped:
      return "save_stopped";
    case Kind::save_ok:
      return "save_ok";
    case Kind::save_error:
      return "save_error";
    case Kind::lost:
      return "lost";
  }
  return "?";
}

const char* level_name(kaldo::AlertLevel level) {
  switch (level) {
    case kaldo::AlertLevel::none:
      return "none";
    case kaldo::AlertLevel::amber:
      return "amber";
    case kaldo::AlertLevel::red:
      return "red";
  }
  return "?";
}

class Printer : public kaldo::SessionListener {
 public:
  void state_changed(const kaldo::SessionState& state) override {
    if (!connection_ || *connection_ != state.connection) {
      connection_ = state.connection;
      say(std::string("connection ") + connection_name(state.connection));
    }
    if (!footer_ || *footer_ != state.footer) {
      footer_ = state.footer;
      std::string line = std::string("footer ") + footer_name(state.footer.kind);
      if (!state.footer.error.empty()) line += ": " + state.footer.error;
      say(line);
    }
  }
  void entry_added(const kaldo::LogEntry& entry) override {
    say("entry " + entry.key + ": " + kaldo::entry_text(entry, "EN"));
  }
  void row_written(const kaldo::Sample& sample, const std::filesystem::path& file) override {
    say("row " + kaldo::format_time(sample.timestamp) + " " + file.filename().string());
  }
  void alarm_changed(const kaldo::AlarmChange& change) override {
    say("alarm " + kaldo::probe_name(change.probe) + " " + std::string(change.transition.kind));
  }
  void alerts_changed(const kaldo::AlertUpdate& update) override {
    std::string line = std::string("alerts ") + level_name(update.level);
    for (const kaldo::Alarm& alarm : update.standing) line += " " + alarm_name(alarm);
    if (line != alerts_) {
      alerts_ = line;
      say(line);
    }
  }

 private:
  static std::string alarm_name(const kaldo::Alarm& alarm) {
    if (alarm.probe == kaldo::RECORDING_ALERT) return "not_saving";
    if (alarm.probe == kaldo::INSTRUMENT_ALERT) return "instrument";
    return kaldo::probe_name(alarm.probe) + (alarm.cleared ? "~" : "");
  }

  std::optional<kaldo::Connection> connection_;
  std::optional<kaldo::Footer> footer_;
  std::string alerts_;
};

}  // namespace

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  QApplication app(argc, argv);
  QApplication::setApplicationName(kaldo::APP_NAME);
  QApplication::setApplicationVersion(kaldo::APP_VERSION);
  kaldo::SingleInstance instance(kaldo::settings_file().parent_path());
  const kaldo::SingleInstance::Start start = instance.start();
  if (start.role != kaldo::SingleInstance::Role::first) {
    say(start.role == kaldo::SingleInstance::Role::handed_over ? "started handed_over"
                                                               : "started other");
    return start.role == kaldo::SingleInstance::Role::handed_over ? 0 : 1;
  }
  say("started first");
  Printer printer;
  kaldo::MainWindow window;
  window.session().add_listener(printer);
  kaldo::close_on_termination_signals(&window, [&window] { window.close_in_order(); });
  window.show();
  const int status = app.exec();
  window.session().remove_listener(printer);
  return status;
}
