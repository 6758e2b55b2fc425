// Writes PNG screenshots of the history page over two days of a cold room
// (a night alarm, read errors, an outage, a probe not plugged in), written by
// the storage, the older day with a torn last row and no alarm file: the day chooser, yesterday
// with its statistics and the cursor, both days with their alarm rows, the page
// switched to the next language, and the minimum window size:
//   app_history_screenshots <folder> [language...]   (default PL DE)
#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <cmath>
#include <cstdio>
#include <iostream>

#include "app/main_window.h"
#include "chart/gui/temperature_chart.h"
#include "common/file_error.h"
#include "screenshot_run.h"
#include "storage/daily_storage.h"

namespace {

using namespace kaldo;

// One processEvents() call may leave work that its handlers queued, such as a layout pass followed
// by a repaint, so several passes run before a widget is grabbed.
void settle() {
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
}

// One day at the 1 min interval; `night_alarm` puts S2 over its 8 °C
// threshold from 02:10 to 02:50, with the alarm rows the logger writes.
void write_day(DailyStorage& storage, LocalDate day, bool night_alarm) {
  const auto origin = make_origin("KALDO8", "/dev/ttyUSB0");
  const double levels[] = {4.2, 5.1, -19.5, 3.8, 6.0, -21.0, 0.0, 12.5};
  const LocalTime midnight{std::chrono::local_days{day}};
  bool s2_alarm = false;
  for (int minute = 0; minute < 24 * 60; ++minute) {
    // 13:00 to 13:44 get no row at all, unlike a read error, which still writes one. `s2_alarm`
    // keeps its value across the gap.
    if (minute >= 13 * 60 && minute < 13 * 60 + 45) continue;  // instrument unplugged
    Sample s;
    s.timestamp = midnight + std::chrono::minutes(minute);
    s.origin = origin;
    for (std::size_t p = 0; p < 8; ++p) {
      // The phase depends on `p`, so the curves don't move in step. The swing stays within 0.75 of
      // the level, which keeps S2 below 5.9 °C on a day without the alarm.
      const double wave =
          0.6 * std::sin((minute + 37.0 * p) / 95.0) + 0.15 * std::sin(minute / 7.0 + p);
      double t = std::round((levels[p] + wave) * 100) / 100;
      // Replaces S2's wave by half a sine from 02:00 to 03:09, peaking at 5.1 + 3.6 = 8.7 °C at
      // 02:35. Minute 140 gives 7.91 and minute 141 gives 8.01, so the status is high from 02:21
      // through 02:49.
      if (p == 1 && night_alarm && minute >= 120 && minute < 190)
        t = std::round((5.1 + 3.6 * std::sin((minute - 120) * 3.14159 / 70)) * 100) / 100;
      ProbeStatus status = ProbeStatus::ok;
      // S7 has neither a value nor a flag set, so its entry in `levels` is never written.
      if (p == 6) {
        s.readings.set(p, std::nullopt, false, false);
        s.status[p] = ProbeStatus::missing;
        continue;
      }
      // S5 fails from 09:00 to 09:11. Its first flag stays true, which sets a failed reading apart
      // from the missing probe above.
      if (p == 4 && minute >= 9 * 60 && minute < 9 * 60 + 12) {
        s.readings.set(p, std::nullopt, true, false);
        s.status[p] = ProbeStatus::read_error;
        continue;
      }
      // Only S2 is compared with a threshold; S8 sits near 12.5 °C and stays ok.
      if (p == 1 && t >= 8.0) status = ProbeStatus::alarm_high;
      s.readings.set(p, t, true, true);
      s.status[p] = status;
    }
    storage.write_sample(s);
    const bool now_alarm = s.status[1] == ProbeStatus::alarm_high;
    // An alarm row is written on a change of state, not per sample: the night gives one at 02:21
    // and one at 02:50, the latter without value or threshold.
    if (now_alarm != s2_alarm) {
      if (now_alarm)
        storage.write_alarm_event(s.timestamp, 1, "ALARM_GORNY", s.temperature_at(1), 8.0,
                                  "Przekroczenie alarmu górnego");
      else
        storage.write_alarm_event(s.timestamp, 1, "ALARM_USTAPIL", std::nullopt, std::nullopt,
                                  "Temperatura wróciła do zakresu");
      s2_alarm = now_alarm;
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: app_history_screenshots <folder> [language...]\n";
    return 2;
  }
  const testing::ScreenshotRun run(argc, argv);
  const std::vector<std::string> languages = run.languages({"PL", "DE"});

  AppSettings settings = AppSettings::defaults();
  const LocalDate today = local_date(local_now());
  const LocalDate yesterday{std::chrono::local_days{today} - std::chrono::days{1}};
  const LocalDate before{std::chrono::local_days{today} - std::chrono::days{2}};
  {
    DailyStorage storage(path_from_utf8(settings.data_dir));
    write_day(storage, before, false);
    write_day(storage, yesterday, true);
  }
  // The day before comes with notes: a row a crash cut short, no alarm file.
  const auto data_dir = path_from_utf8(settings.data_dir);
  std::filesystem::remove(
      data_dir / DailyStorage::day_file_name("KALDO8", before, DailyStorage::DayFile::alarms));
  if (std::FILE* f =
          std::fopen((data_dir / DailyStorage::day_file_name("KALDO8", before)).c_str(), "ab")) {
    std::fputs("2026-01-01;23:59:5", f);
    std::fclose(f);
  }
  for (const std::size_t p : {0u, 1u, 3u, 4u}) settings.alarms[p] = {true, 2.0, true, 8.0};
  settings.alarms[2] = {true, -25.0, true, -15.0};

  for (const std::string& language : languages) {
    settings.language = language;
    save_settings(settings);
    MainWindow::Options options;
    options.port_lister = [] { return std::vector<std::string>{}; };
    MainWindow window(options);
    window.resize(1420, 900);
    window.show();
    settle();

    window.findChild<QPushButton*>("history_button")->click();
    settle();
    auto* chooser = window.findChild<QWidget*>("history_chooser");
    run.save(chooser, QString::fromStdString("history_chooser_" + language + ".png"));
    chooser->findChild<QPushButton*>("history_show_button")->click();
    settle();
    run.save(&window, QString::fromStdString("history_" + language + "_1420x900.png"));
    // The cursor on the night alarm (02:30), then inside the outage (13:20),
    // where it shows nothing.
    auto* chart = window.findChild<TemperatureChart*>("history_chart");
    for (const auto& [hours, name] : {std::pair{2.5, "alarm"}, std::pair{13.33, "outage"}}) {
      const PlotBox& box = chart->plot_box();
      chart->on_motion(
          QPointF(box.left + (box.right - box.left) * hours / 24.0, (box.top + box.bottom) / 2));
      settle();
      run.save(chart, QString::fromStdString("history_" + language + "_cursor_" + name + ".png"));
    }
    chart->clear_cursor();

    window.resize(1050, 680);
    settle();
    run.save(&window, QString::fromStdString("history_" + language + "_1050x680.png"));
    window.resize(1420, 900);

    window.findChild<QPushButton*>("history_button")->click();
    settle();
    chooser = window.findChild<QWidget*>("history_chooser");
    auto* calendar = chooser->findChild<QCalendarWidget*>("history_calendar");
    calendar->setSelectedDate(QDate(static_cast<int>(before.year()),
                                    static_cast<int>(static_cast<unsigned>(before.month())),
                                    static_cast<int>(static_cast<unsigned>(before.day()))));
    chooser->findChild<QSpinBox*>("history_days")->setValue(3);
    settle();
    run.save(chooser, QString::fromStdString("history_chooser_range_" + language + ".png"));
    chooser->findChild<QPushButton*>("history_show_button")->click();
    settle();
    window.findChild<QTabWidget*>("history_tabs")->setCurrentIndex(1);
    settle();
    run.save(&window, QString::fromStdString("history_" + language + "_range_alarms.png"));
    window.findChild<QTabWidget*>("history_tabs")->setCurrentIndex(2);
    settle();
    run.save(&window, QString::fromStdString("history_" + language + "_range_notes.png"));
    // The page switched to the next language in place: the same picture as
    // that language's own.
    const std::string& next = languages[(&language - languages.data() + 1) % languages.size()];
    if (next != language) {
      auto* combo = window.findChild<QComboBox*>("language_combo");
      combo->setCurrentText(QString::fromStdString(next));
      emit combo->activated(combo->currentIndex());
      settle();
      run.save(&window,
               QString::fromStdString("history_" + language + "_range_notes_in_" + next + ".png"));
      combo->setCurrentText(QString::fromStdString(language));
      emit combo->activated(combo->currentIndex());
      settle();
    }
    window.findChild<QPushButton*>("history_back_button")->click();
    settle();
    run.save(&window, QString::fromStdString("history_" + language + "_back_live.png"));
    window.close();
  }
  return 0;
}
