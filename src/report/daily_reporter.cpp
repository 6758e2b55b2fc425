#include "report/daily_reporter.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QMetaObject>
#include <QSysInfo>
#include <QThread>
#include <system_error>

#include "common/file_error.h"
#include "history/daily_reports.h"
#include "history/export_file.h"
#include "report/report_pdf.h"

namespace kaldo {

namespace {

constexpr std::chrono::minutes FINISHING_TIME{2};

}  // namespace

ReportHeading session_report_heading(const LoggerSession& session, std::string program) {
  ReportHeading heading;
  heading.site = session.settings().site_name;
  heading.room = session.settings().room_name;
  heading.computer = QSysInfo::machineHostName().toStdString();
  if (const auto& device = session.state().device) heading.firmware = device->firmware;
  heading.program = std::move(program);
  heading.created = session.local_now();
  return heading;
}

DailyReporter::DailyReporter(LoggerSession& session, std::string program, QObject* parent)
    : QObject(parent), session_(session), program_(std::move(program)) {
  session_.add_listener(*this);
  check();
}

DailyReporter::~DailyReporter() {
  session_.remove_listener(*this);
  stop_ = true;
  if (worker_.joinable()) worker_.join();
}

void DailyReporter::state_changed(const SessionState&) { check(); }

void DailyReporter::check() {
  const AppSettings& settings = session_.settings();
  // A day is finished a little after midnight: a poll stamped just before it
  // may still be on its way into the day's file.
  const LocalDate today = local_date(session_.local_now() - FINISHING_TIME);
  // Only a new day, another folder or the setting turned on can make a day due.
  if (checked_day_ == today && checked_folder_ == settings.data_dir &&
      checked_enabled_ == settings.daily_reports)
    return;
  if (busy_) {
    again_ = true;
    return;
  }
  checked_day_ = today;
  checked_folder_ = settings.data_dir;
  checked_enabled_ = settings.daily_reports;
  if (!settings.daily_reports || settings.data_dir.empty()) return;

  Job job;
  job.folder = path_from_utf8(settings.data_dir);
  job.prefix = session_.file_prefix();
  job.days = daily_reports_due(job.folder, job.prefix, today);
  if (job.days.empty()) return;
  job.thresholds = settings.alarms;
  job.heading = session_report_heading(session_, program_);
  job.language = settings.language;
  if (worker_.joinable()) worker_.join();
  busy_ = true;
  worker_ = std::thread([this, job = std::move(job)]() mutable { run(std::move(job)); });
}

void DailyReporter::run(Job job) {
  std::vector<Outcome> outcomes;
  for (const LocalDate day : job.days) {
    if (stop_) break;
    Outcome outcome{day, std::nullopt, {}};
    const std::filesystem::path target = daily_report_path(job.folder, job.prefix, day);
    try {
      std::error_code ec;
      std::filesystem::create_directories(target.parent_path(), ec);
      if (ec) throw FileError(ec, target.parent_path());
      ReportHeading heading = job.heading;
      heading.created = local_now();  // when it was drawn, not when it was found due
      const QByteArray pdf =
          report_pdf(make_report_data(load_days(job.folder, job.prefix, day, day), LocalTime::max(),
                                      job.thresholds, std::move(heading),
                                      load_changes(job.folder, job.prefix, day, day)),
                     job.language);
      if (pdf.isEmpty()) throw FileError(std::make_error_code(std::errc::io_error), target);
      write_export_file(target,
                        std::string_view(pdf.constData(), static_cast<std::size_t>(pdf.size())));
      outcome.written = target;
    } catch (const std::exception& e) {
      outcome.error = e.what();
    }
    outcomes.push_back(std::move(outcome));
  }
  QMetaObject::invokeMethod(
      this, [this, outcomes = std::move(outcomes)]() mutable { finished(std::move(outcomes)); },
      Qt::QueuedConnection);
}

void DailyReporter::finished(std::vector<Outcome> outcomes) {
  if (worker_.joinable()) worker_.join();
  busy_ = false;
  for (const Outcome& o : outcomes) {
    if (o.written)
      session_.report_written(*o.written);
    else
      session_.report_failed(o.day, o.error);
  }
  if (again_) {
    again_ = false;
    check();
  }
}

void DailyReporter::wait_idle() {
  while (busy_) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(5);
  }
}

}  // namespace kaldo
