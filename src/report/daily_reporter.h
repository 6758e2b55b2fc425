// The daily reports: after midnight the finished day's PDF goes into
// "Raporty" inside the data folder, and at start every day of the last
// DAILY_REPORT_LOOKBACK_DAYS that has a data file but no report yet (a day
// missed while the program was off). A report that is there is never written
// again. Reading the day and drawing the PDF happen on a thread of their own,
// never on the session's; each report written or failed is an entry in the
// event list.
#pragma once

#include <QObject>
#include <atomic>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "history/report_data.h"
#include "logger/logger_session.h"
#include "logger/session_listener.h"

namespace kaldo {

// A report's heading from what the session knows now: site and room from
// the settings, this computer's name, the connected instrument's firmware.
ReportHeading session_report_heading(const LoggerSession& session, std::string program);

class DailyReporter : public QObject, private SessionListener {
 public:
  // `program`: the program's name and version for the reports' heading.
  // Looks for due days at once.
  DailyReporter(LoggerSession& session, std::string program, QObject* parent = nullptr);
  // Stops after the report being written and waits for it.
  ~DailyReporter() override;

  // Whether reports are being written now.
  bool busy() const { return busy_; }
  // Waits until the reports started are written and their entries made
  // (tests; the session's thread runs the entries).
  void wait_idle();

 private:
  void state_changed(const SessionState& state) override;
  void check();
  struct Job {
    std::filesystem::path folder;
    std::string prefix;
    std::vector<LocalDate> days;
    std::vector<AlarmSetting> thresholds;
    ReportHeading heading;
    std::string language;
  };
  struct Outcome {
    LocalDate day{};
    std::optional<std::filesystem::path> written;
    std::string error;
  };
  void run(Job job);
  void finished(std::vector<Outcome> outcomes);

  LoggerSession& session_;
  std::string program_;
  std::optional<LocalDate> checked_day_;
  std::string checked_folder_;
  bool checked_enabled_ = false;
  bool again_ = false;  // a check came while busy
  std::atomic<bool> busy_ = false;
  std::atomic<bool> stop_ = false;
  std::thread worker_;
};

}  // namespace kaldo
