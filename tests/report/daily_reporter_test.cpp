// The daily reports: written once per finished day, also for a day missed
// while the program was off, never twice across a restart, and a failed one
// leaves nothing behind and is tried again at the next start.
#include "report/daily_reporter.h"

#include <gtest/gtest.h>

#include "common/file_error.h"
#include "history/daily_reports.h"
#include "report_files.h"

namespace kaldo::testing {
namespace {

using namespace std::chrono;

LocalDate jan(unsigned d) { return LocalDate{year{2026}, January, day{d}}; }

class DailyReports : public ::testing::Test {
 protected:
  DailyReports() {
    settings_.data_dir = path_to_utf8(dir_.path());
    settings_.alarms = test_thresholds();
    settings_.site_name = "Apteka Centralna";
  }
  std::unique_ptr<LoggerSession> session() {
    SessionOptions options;
    options.acquisition = false;
    options.save_settings = [](const AppSettings&) {};
    options.clock.local_now = [this] { return now_; };
    return std::make_unique<LoggerSession>(settings_, std::move(options));
  }
  std::filesystem::path report(LocalDate day) const {
    return daily_report_path(dir_.path(), "KALDO8", day);
  }
  static std::vector<std::string> entries(const LoggerSession& s, const std::string& key) {
    std::vector<std::string> out;
    const auto& newest_first = s.entries().newest_first();
    for (auto e = newest_first.rbegin(); e != newest_first.rend(); ++e)
      if (e->key == key) out.push_back(e->args.empty() ? "" : e->args.front().second);
    return out;
  }

  TempDir dir_{"kaldo_daily_"};
  AppSettings settings_ = AppSettings::defaults();
  LocalTime now_ = make_local(2026, 1, 16, 0, 5);
};

TEST_F(DailyReports, WrittenOnceForEachFinishedDayAndForADayMissed) {
  for (const unsigned d : {2u, 10u, 15u, 16u}) write_test_day(dir_.path(), jan(d));
  write_test_day(dir_.path(), LocalDate{year{2025}, November, day{30}});  // past the look-back
  {
    // 00:01: the 15th is not finished yet, but the 10th was missed.
    now_ = make_local(2026, 1, 16, 0, 1);
    auto s = session();
    DailyReporter reporter(*s, "ORVIK KALDO8 PC Logger test");
    reporter.wait_idle();
    EXPECT_FALSE(std::filesystem::exists(report(jan(15))));
    EXPECT_TRUE(std::filesystem::exists(report(jan(10))));
    EXPECT_TRUE(std::filesystem::exists(report(jan(2))));
    // After midnight's grace the next state change writes the 15th.
    now_ = make_local(2026, 1, 16, 0, 5);
    s->tick();
    reporter.wait_idle();
    EXPECT_TRUE(std::filesystem::exists(report(jan(15))));
    EXPECT_EQ(
        entries(*s, "report_daily_saved"),
        (std::vector<std::string>{"KALDO8_RAPORT_2026-01-02.pdf", "KALDO8_RAPORT_2026-01-10.pdf",
                                  "KALDO8_RAPORT_2026-01-15.pdf"}));
  }
  EXPECT_FALSE(std::filesystem::exists(report(jan(16))));
  EXPECT_FALSE(std::filesystem::exists(report(LocalDate{year{2025}, November, day{30}})));
  const std::string text = command_output("pdftotext '" + report(jan(15)).string() + "' -");
  EXPECT_NE(text.find("2026-01-15 00:00:00 – 2026-01-16 00:00:00"), std::string::npos) << text;
  EXPECT_NE(text.find("Apteka Centralna"), std::string::npos);

  // A restart writes none of them again.
  const auto written = std::filesystem::last_write_time(report(jan(15)));
  {
    auto s = session();
    DailyReporter reporter(*s, "ORVIK KALDO8 PC Logger test");
    reporter.wait_idle();
    EXPECT_TRUE(entries(*s, "report_daily_saved").empty());
  }
  EXPECT_EQ(std::filesystem::last_write_time(report(jan(15))), written);

  // Turned off: nothing, even for a finished day.
  settings_.daily_reports = false;
  now_ = make_local(2026, 1, 17, 0, 5);
  {
    auto s = session();
    DailyReporter reporter(*s, "test");
    reporter.wait_idle();
  }
  EXPECT_FALSE(std::filesystem::exists(report(jan(16))));
}

#ifdef __linux__
// On a full disk the report fails whole: no file, no part of one, an entry
// saying why; the next start writes it.
TEST_F(DailyReports, AFullDiskLeavesNothingAndTheNextStartWritesIt) {
  write_test_day(dir_.path(), jan(15));
  std::filesystem::create_directories(report(jan(15)).parent_path());
  std::filesystem::path part = report(jan(15));
  part += ".part";
  std::filesystem::create_symlink("/dev/full", part);
  {
    auto s = session();
    DailyReporter reporter(*s, "test");
    reporter.wait_idle();
    const auto failed = entries(*s, "report_daily_failed");
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_EQ(failed[0], "2026-01-15");
    EXPECT_FALSE(std::filesystem::exists(report(jan(15))));
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(part)));
  }
  {
    auto s = session();
    DailyReporter reporter(*s, "test");
    reporter.wait_idle();
    EXPECT_TRUE(std::filesystem::exists(report(jan(15))));
  }
}
#endif

// A "Raporty" that is a file: the report cannot go there, and the day file is
// left as it was.
TEST_F(DailyReports, AnUnusableReportsFolderIsReported) {
  write_test_day(dir_.path(), jan(15));
  const auto day_file = dir_ / DailyStorage::day_file_name("KALDO8", jan(15));
  const std::string before = read_bytes(day_file);
  write_bytes(dir_ / REPORTS_FOLDER, "not a folder");
  auto s = session();
  DailyReporter reporter(*s, "test");
  reporter.wait_idle();
  EXPECT_EQ(entries(*s, "report_daily_failed"), std::vector<std::string>{"2026-01-15"});
  EXPECT_EQ(read_bytes(day_file), before);
}

}  // namespace
}  // namespace kaldo::testing
