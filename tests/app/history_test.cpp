// The history page in the window: choosing days, the page over real day
// files, live logging going on behind it, the exports and a language switch.
#include <QApplication>
#include <QCalendarWidget>
#include <QCoreApplication>
#include <QImage>
#include <QMouseEvent>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabWidget>
#include <map>
#include <set>

#include "app/history_view.h"
#include "app/history_year.h"
#include "common/same_path.h"
#include "history/statistics.h"
#include "live_fixture.h"
#include "settings/settings.h"

namespace kaldo::testing {
namespace {

namespace fs = std::filesystem;
using std::chrono::days;
using std::chrono::minutes;

class HistoryTest : public LiveTest {
 protected:
  void SetUp() override {
    LiveTest::SetUp();
    today_ = local_date(local_now());
    configured_.alarms[1] = {false, 0.0, true, 25.0};
  }

  LocalDate day_before(int n) const { return LocalDate{std::chrono::local_days{today_} - days{n}}; }

  // `rows` samples a minute apart from 10:00 of `day`, S2 above its 25 °C
  // threshold in the second half, with the alarm row the logger writes.
  void write_past_day(LocalDate day, int rows) const {
    DailyStorage storage(data_);
    const LocalTime ten = LocalTime{std::chrono::local_days{day}} + std::chrono::hours(10);
    for (int n = 0; n < rows; ++n) {
      Sample s;
      s.timestamp = ten + minutes(n);
      s.origin = make_origin("KALDO8", "/dev/ttyUSB3");
      const bool alarm = n >= rows / 2;
      s.readings = eight_readings({20, alarm ? 26.0 : 24.0, 22, 23, 24, 25, 26, 27});
      s.status.fill(ProbeStatus::ok);
      if (alarm) s.status[1] = ProbeStatus::alarm_high;
      storage.write_sample(s);
      if (n == rows / 2) storage.write_alarm_event(s.timestamp, 1, "ALARM_GORNY", 26.0, 25.0, "x");
    }
  }

  static QCalendarWidget* calendar(const MainWindow& w) {
    return part<QCalendarWidget>(w, "history_calendar");
  }
  static HistoryView* page(const MainWindow& w) { return part<HistoryView>(w, "history_view"); }
  static TemperatureChart* history_chart(const MainWindow& w) {
    return part<TemperatureChart>(w, "history_chart");
  }
  static bool history_shown(const MainWindow& w) {
    const auto* pages = part<QStackedWidget>(w, "pages");
    return pages->currentWidget() == w.findChild<HistoryView*>("history_view");
  }
  // Opens the chooser, picks `first` and `count` days and shows them.
  static void show_days(const MainWindow& w, LocalDate first, int count) {
    click(w, "history_button");
    calendar(w)->setSelectedDate(QDate(static_cast<int>(first.year()),
                                       static_cast<int>(static_cast<unsigned>(first.month())),
                                       static_cast<int>(static_cast<unsigned>(first.day()))));
    part<QSpinBox>(w, "history_days")->setValue(count);
    click(w, "history_show_button");
  }
  static LocalDate selected(const MainWindow& w) {
    const QDate d = calendar(w)->selectedDate();
    return LocalDate{std::chrono::year{d.year()},
                     std::chrono::month{static_cast<unsigned>(d.month())},
                     std::chrono::day{static_cast<unsigned>(d.day())}};
  }

  LocalDate today_;
};

TEST_F(HistoryTest, TheChooserOffersOnlyDaysWithADataFile) {
  write_past_day(day_before(5), 3);
  write_past_day(day_before(3), 3);
  write_past_day(day_before(1), 3);
  auto w = open_window();
  EXPECT_TRUE(part<QPushButton>(*w, "history_button")->text().endsWith(QStringLiteral("…")));
  click(*w, "history_button");
  // It opens on the night that midnight rolled off the live chart.
  EXPECT_EQ(selected(*w), day_before(1));
  // A day without a file is passed over in the direction of the move.
  calendar(*w)->setSelectedDate(calendar(*w)->selectedDate().addDays(-1));
  EXPECT_EQ(selected(*w), day_before(3));
  calendar(*w)->setSelectedDate(calendar(*w)->selectedDate().addDays(1));
  EXPECT_EQ(selected(*w), day_before(1));
  // Nothing outside the first and last day with a file.
  EXPECT_EQ(calendar(*w)->minimumDate(), calendar(*w)->selectedDate().addDays(-4));
  EXPECT_EQ(calendar(*w)->maximumDate(), calendar(*w)->selectedDate());
  part<QSpinBox>(*w, "history_days")->setValue(9);
  EXPECT_EQ(part<QSpinBox>(*w, "history_days")->value(), MAX_HISTORY_DAYS);
  click(*w, "history_cancel_button");
  QCoreApplication::processEvents();
  EXPECT_FALSE(history_shown(*w));
}

TEST_F(HistoryTest, NoDaysOrAFolderThatCannotBeReadSaySoInABox) {
  auto w = open_window();
  click(*w, "history_button");
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].icon, MessageIcon::information);
  EXPECT_EQ(boxes_[0].body, tr("EN", "history_no_days"));
  EXPECT_EQ(w->findChild<QWidget*>("history_chooser"), nullptr);

  configured_.data_dir = blocker().string();
  auto v = open_window();
  click(*v, "history_button");
  ASSERT_EQ(boxes_.size(), 2u);
  EXPECT_EQ(boxes_[1].icon, MessageIcon::error);
  EXPECT_TRUE(boxes_[1].body.starts_with(tr("EN", "history_folder_error") + "\n"))
      << boxes_[1].body;
}

TEST_F(HistoryTest, ARangeIsShownReadOnlyWithItsStatisticsAlarmRowsAndNotes) {
  write_past_day(day_before(3), 4);
  write_past_day(day_before(1), 6);
  const std::string before = read_bytes(day_file(local_now() - days{1}));
  auto w = open_window();
  show_days(*w, day_before(3), 3);
  ASSERT_TRUE(history_shown(*w));

  EXPECT_EQ(history_chart(*w)->samples().size(), 10u);
  EXPECT_EQ(history_chart(*w)->alarms(), configured_.alarms);  // the threshold lines
  // The three days whole, midnight to midnight.
  EXPECT_EQ(history_chart(*w)->view_start(),
            to_epoch_seconds(DayRange::from(day_before(3), 3).start()));
  EXPECT_EQ(history_chart(*w)->view_end(),
            to_epoch_seconds(DayRange::from(day_before(3), 3).end()));
  // Rows a minute apart: the line breaks only where a day is missing.
  EXPECT_EQ(history_chart(*w)->model().gap_seconds(), 180);
  for (std::size_t i = 1; i < 10; ++i)
    EXPECT_EQ(history_chart(*w)->model().gap_before(i), i == 4) << i;
  const RangeStatistics& stats = page(*w)->statistics();
  EXPECT_EQ(stats.rows, 10);
  EXPECT_EQ(stats.probes[1].seconds_in(ProbeStatus::alarm_high), 2 * 60 + 3 * 60);
  const RowTable* table = part<RowTable>(*w, "history_stats");
  ASSERT_EQ(table->topLevelItemCount(), 10);
  EXPECT_EQ(text(table->topLevelItem(1), 2), "26.00");     // S2's maximum
  EXPECT_EQ(text(table->topLevelItem(5), 2), "00:05:00");  // S2 in high alarm
  EXPECT_EQ(table->topLevelItem(5)->foreground(2).color(), QColor("#d11e1e"));
  const RowTable* alarms = part<RowTable>(*w, "history_alarms");
  ASSERT_EQ(alarms->topLevelItemCount(), 2);
  EXPECT_EQ(text(alarms->topLevelItem(0), 2), tr("EN", "alarm_high_event"));
  const RowTable* notes = part<RowTable>(*w, "history_notes");
  ASSERT_EQ(notes->topLevelItemCount(), 1);
  EXPECT_EQ(text(notes->topLevelItem(0), 0),
            tr("EN", "history_note_no_data_file", {{"date", format_date(day_before(2))}}));
  EXPECT_EQ(part<QLabel>(*w, "history_heading")->text().toStdString(),
            tr("EN", "history_heading",
               {{"from", format_date(day_before(3))}, {"to", format_date(day_before(1))}}));
  EXPECT_EQ(read_bytes(day_file(local_now() - days{1})), before);

  click(*w, "history_back_button");
  QCoreApplication::processEvents();
  EXPECT_FALSE(history_shown(*w));
  EXPECT_EQ(part<QStackedWidget>(*w, "pages")->currentIndex(), 0);
  EXPECT_EQ(w->findChild<HistoryView*>("history_view"), nullptr);
}

// The day before yesterday S2's threshold was 25 °C until 10:02, then 27 °C
// and the probe got its name; today it is named again. The page draws each
// threshold over its own time and lists the period's changes.
TEST_F(HistoryTest, PastThresholdsAndTheChangesOfThePeriodComeFromTheAuditTrail) {
  write_past_day(day_before(2), 6);
  const LocalTime changed =
      LocalTime{std::chrono::local_days{day_before(2)}} + std::chrono::hours(10) + minutes(2);
  append_audit_rows(data_, "KALDO8",
                    std::vector<AuditRow>{{changed, "jan", "S2_high", "25,00", "27,00"},
                                          {changed, "jan", "S2_name", "", "Regał \"A\"; 2"}});
  append_audit_rows(data_, "KALDO8",
                    std::vector<AuditRow>{{LocalTime{std::chrono::local_days{today_}}, "jan",
                                           "S2_name", "Regał \"A\"; 2", "Mroźnia 1"},
                                          {LocalTime{std::chrono::local_days{today_}}, "jan",
                                           "S2_high", "27,00", "25,00"}});
  configured_.alarms[1].name = "Mroźnia 1";
  auto w = open_window();
  show_days(*w, day_before(2), 1);
  ASSERT_TRUE(history_shown(*w));
  const auto& steps = history_chart(*w)->model().threshold_steps;
  ASSERT_EQ(steps.size(), 2u);
  EXPECT_EQ(steps[0].from, to_epoch_seconds(DayRange::from(day_before(2), 1).start()));
  EXPECT_EQ(steps[0].alarms[1].high, 25.0);
  EXPECT_EQ(steps[1].from, to_epoch_seconds(changed));
  EXPECT_EQ(steps[1].alarms[1].high, 27.0);
  EXPECT_EQ(steps[1].alarms[1].name, "Regał \"A\"; 2");
  const RowTable* changes = part<RowTable>(*w, "history_changes");
  ASSERT_EQ(changes->topLevelItemCount(), 2);
  EXPECT_EQ(text(changes->topLevelItem(0), 2), "S2_high");
  EXPECT_EQ(text(changes->topLevelItem(1), 4), "Regał \"A\"; 2");
  // The alarm row (at 10:03) names S2 as it was named then.
  const RowTable* alarms = part<RowTable>(*w, "history_alarms");
  ASSERT_EQ(alarms->topLevelItemCount(), 1);
  EXPECT_EQ(text(alarms->topLevelItem(0), 1), "Regał \"A\"; 2");
  // Today's names in the statistics' headings.
  EXPECT_EQ(part<RowTable>(*w, "history_stats")->headerItem()->text(2).toStdString(), "Mroźnia 1");
}

TEST_F(HistoryTest, AFolderWithoutAnAuditTrailShowsTodaysThresholdsThroughout) {
  write_past_day(day_before(1), 4);
  auto w = open_window();
  show_days(*w, day_before(1), 1);
  ASSERT_TRUE(history_shown(*w));
  const auto& steps = history_chart(*w)->model().threshold_steps;
  ASSERT_EQ(steps.size(), 1u);
  EXPECT_EQ(steps[0].alarms, configured_.alarms);
  const RowTable* changes = part<RowTable>(*w, "history_changes");
  ASSERT_EQ(changes->topLevelItemCount(), 1);
  EXPECT_EQ(text(changes->topLevelItem(0), 0), tr("EN", "history_no_changes"));
}

// The record's events read back in the language shown, each with what its
// row adds (a count, who and why); events of no probe have none; codes of an
// older version read as before and unknown ones as the file has them.
TEST_F(HistoryTest, TheAlarmListShowsEveryEventOfTheRecord) {
  write_past_day(day_before(1), 4);  // one ALARM_GORNY row at 10:02
  const auto file =
      data_ / DailyStorage::day_file_name("KALDO8", day_before(1), DailyStorage::DayFile::alarms);
  const std::string day = format_date(day_before(1));
  write_bytes(
      file, read_bytes(file) + day +
                ";10:03:00;S2;TRWA_ALARM_GORNY;26,00;25,00;Alarm górny trwa\n" + day +
                ";10:04:00;;ZAPIS_PRZYWROCONY;;;Zapis przywrócony, niezapisane odczyty: 3\n" + day +
                ";10:05:00;;POTWIERDZENIE;;;\"Alarmy potwierdzone: S2 ALARM_GORNY. Kto: "
                "Ewa; zmiana 2. Komentarz: drzwi \"\"A\"\" zamknięte\"\n" +
                day + ";10:06:00;S3;NOWY_TYP;;;z nowszej wersji\n");
  auto w = open_window();
  show_days(*w, day_before(1), 1);
  ASSERT_TRUE(history_shown(*w));
  const RowTable* alarms = part<RowTable>(*w, "history_alarms");
  ASSERT_EQ(alarms->topLevelItemCount(), 5);
  const struct {
    const char* probe;
    std::string event;
    const char* tag;
  } rows[] = {
      {"S2", tr("EN", "alarm_high_event"), "alarm"},
      {"S2", tr("EN", "rec_still_high"), "alarm"},
      {"—", tr("EN", "rec_save_resumed") + ": 3", "info"},
      {"—",
       tr("EN", "rec_acknowledged") +
           ": S2 ALARM_GORNY. Kto: Ewa; zmiana 2. Komentarz: drzwi \"A\" zamknięte",
       "info"},
      {"S3", "NOWY_TYP: z nowszej wersji", "info"},
  };
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(text(alarms->topLevelItem(i), 1), rows[i].probe);
    EXPECT_EQ(text(alarms->topLevelItem(i), 2), rows[i].event);
    EXPECT_EQ(tag(alarms->topLevelItem(i)), rows[i].tag);
  }
  choose(*w, "language_combo", "PL");
  EXPECT_EQ(text(alarms->topLevelItem(2), 2), tr("PL", "rec_save_resumed") + ": 3");
}

// Yesterday on the history page while today's rows come in: logging, the
// live chart and the day file go on as if the page were not there.
TEST_F(HistoryTest, TodaysRowsKeepComingWhileYesterdayIsShown) {
  write_past_day(day_before(1), 5);
  auto w = open_window();
  w->show();
  connect(*w);
  feed(*w, reading());
  ASSERT_EQ(lines_of(day_file()).size(), 2u);  // header and one row
  const std::size_t live_before = chart(*w)->samples().size();

  show_days(*w, day_before(1), 1);
  ASSERT_TRUE(history_shown(*w));
  for (int i = 0; i < 3; ++i) feed(*w, reading());
  EXPECT_EQ(lines_of(day_file()).size(), 5u);
  EXPECT_EQ(shown(*w, "measurements_text"), "4");
  EXPECT_EQ(chart(*w)->samples().size(), live_before + 3);
  EXPECT_EQ(history_chart(*w)->samples().size(), 5u);
  EXPECT_FALSE(chart(*w)->isVisible());
  EXPECT_TRUE(history_chart(*w)->isVisible());

  click(*w, "history_back_button");
  EXPECT_TRUE(chart(*w)->isVisible());
  EXPECT_EQ(chart(*w)->samples().size(), live_before + 3);
  feed(*w, reading());
  EXPECT_EQ(lines_of(day_file()).size(), 6u);
}

TEST_F(HistoryTest, ALiveAlarmIsNamedOnTheHistoryPage) {
  write_past_day(day_before(1), 2);
  auto w = open_window();
  w->show();
  connect(*w);
  show_days(*w, day_before(1), 1);
  EXPECT_FALSE(part<QLabel>(*w, "history_live_alarm")->isVisible());
  StateSnapshot hot = reading();
  hot.readings.set(1, 30.0, true, true);  // S2 over its 25 °C threshold
  feed(*w, hot);
  EXPECT_TRUE(part<QLabel>(*w, "history_live_alarm")->isVisible());
  EXPECT_TRUE(
      part<QLabel>(*w, "history_live_alarm")
          ->text()
          .endsWith(QString::fromStdString(tr("EN", "history_live_alarm", {{"probes", "S2"}}))));
  feed(*w, reading());
  EXPECT_FALSE(part<QLabel>(*w, "history_live_alarm")->isVisible());
}

TEST_F(HistoryTest, BothExportsAskThroughTheSaveDialogAndWriteWholeFiles) {
  write_past_day(day_before(1), 4);
  auto w = open_window();
  w->show();
  show_days(*w, day_before(1), 1);

  save_answer_ = (root_ / "stats.csv").string();
  click(*w, "history_csv_button");
  ASSERT_EQ(save_requests_.size(), 1u);
  EXPECT_EQ(save_requests_[0].title, tr("EN", "history_csv_title"));
  EXPECT_EQ(save_requests_[0].proposed_name,
            "KALDO8_STATYSTYKI_" + format_date(day_before(1)) + ".csv");
  EXPECT_EQ(save_requests_[0].default_suffix, "csv");
  EXPECT_EQ(read_bytes(root_ / "stats.csv"), statistics_csv(page(*w)->statistics(), "EN"));
  EXPECT_EQ(entries(*w)[0][1], tr("EN", "history_exported", {{"name", "stats.csv"}}));

  save_answer_ = (root_ / "chart.png").string();
  click(*w, "history_png_button");
  ASSERT_EQ(save_requests_.size(), 2u);
  EXPECT_EQ(save_requests_[1].proposed_name,
            "KALDO8_WYKRES_" + format_date(day_before(1)) + ".png");
  EXPECT_EQ(save_requests_[1].filters.front(),
            (std::pair<std::string, std::string>{"PNG", "*.png"}));
  const QImage picture(QString::fromStdString((root_ / "chart.png").string()));
  EXPECT_EQ(picture.size(), history_chart(*w)->size() * history_chart(*w)->devicePixelRatio());

  save_answer_.reset();  // cancelled: nothing written, nothing said
  click(*w, "history_csv_button");
  EXPECT_EQ(save_requests_.size(), 3u);
  EXPECT_TRUE(boxes_.empty());

  save_answer_ = (root_ / "missing" / "stats.csv").string();
  click(*w, "history_csv_button");
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].title, tr("EN", "save_error"));
  EXPECT_NE(boxes_[0].body.find("stats.csv"), std::string::npos);
}

// "PDF report…" asks for the days shown or their month, "Export…" for the
// form; both then go through the save dialog and write whole files, and a
// day file is never the target.
TEST_F(HistoryTest, TheReportAndTheExportAskWhatThenWhere) {
  write_past_day(day_before(1), 30);
  auto w = open_window();
  w->show();
  show_days(*w, day_before(1), 1);
  const std::string day = format_date(day_before(1));

  answer_with("EN", "report_scope_shown");
  save_answer_ = (root_ / "report.pdf").string();
  click(*w, "history_pdf_button");
  ASSERT_EQ(choices_.size(), 1u);
  EXPECT_EQ(choices_[0].title, tr("EN", "report_pdf_title"));
  ASSERT_EQ(save_requests_.size(), 1u);
  EXPECT_EQ(save_requests_[0].proposed_name, "KALDO8_RAPORT_" + day + ".pdf");
  EXPECT_TRUE(read_bytes(root_ / "report.pdf").starts_with("%PDF-1.4"));
  EXPECT_EQ(entries(*w)[0][1], tr("EN", "history_exported", {{"name", "report.pdf"}}));

  choice_answer_ = [](const ChoiceRequest&) { return 1; };  // the whole month
  save_answer_ = (root_ / "month.pdf").string();
  click(*w, "history_pdf_button");
  ASSERT_EQ(save_requests_.size(), 2u);
  const std::chrono::year_month_day_last last{day_before(1).year() / day_before(1).month() /
                                              std::chrono::last};
  EXPECT_EQ(save_requests_[1].proposed_name,
            "KALDO8_RAPORT_" + day.substr(0, 8) + "01_" + format_date(LocalDate{last}) + ".pdf");
  EXPECT_EQ(choices_[1].answers[1], tr("EN", "report_scope_month", {{"month", day.substr(0, 7)}}));
  EXPECT_TRUE(fs::exists(root_ / "month.pdf"));

  // Cancelled at the question: no dialog, nothing written.
  choice_answer_ = [](const ChoiceRequest& request) { return request.cancel_answer; };
  click(*w, "history_export_button");
  EXPECT_EQ(save_requests_.size(), 2u);

  answer_with("EN", "report_form_comma");
  save_answer_ = (root_ / "readings.csv").string();
  click(*w, "history_export_button");
  ASSERT_EQ(save_requests_.size(), 3u);
  EXPECT_EQ(save_requests_[2].proposed_name, "KALDO8_ODCZYTY_" + day + ".csv");
  const std::string csv = read_bytes(root_ / "readings.csv");
  EXPECT_TRUE(
      csv.starts_with("\xEF\xBB\xBF"
                      "Date and time,S1 [°C],"))
      << csv.substr(0, 80);
  EXPECT_NE(csv.find("\n" + day + " 10:29:00,20.00,26.00,22.00,"), std::string::npos) << csv;
  EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 31);

  if (std::find(choices_.back().answers.begin(), choices_.back().answers.end(),
                tr("EN", "report_form_xlsx")) != choices_.back().answers.end()) {
    answer_with("EN", "report_form_xlsx");
    save_answer_ = (root_ / "readings.xlsx").string();
    click(*w, "history_export_button");
    EXPECT_EQ(save_requests_.back().default_suffix, "xlsx");
    EXPECT_TRUE(read_bytes(root_ / "readings.xlsx").starts_with("PK"));
  }

  // Onto yesterday's day file: refused, the file as it was.
  const fs::path day_file = data_ / DailyStorage::day_file_name("KALDO8", day_before(1));
  const std::string before = read_bytes(day_file);
  answer_with("EN", "report_form_semicolon");
  save_answer_ = day_file.string();
  click(*w, "history_export_button");
  EXPECT_EQ(read_bytes(day_file), before);
  ASSERT_FALSE(boxes_.empty());
  EXPECT_TRUE(boxes_.back().body.starts_with(tr("EN", "report_is_day_file"))) << boxes_.back().body;
}

// The exports go where a copy of the day file may go: the dialog opens in
// the documents or the last export's folder, never a data folder; no day file
// of the run's data folders is ever replaced, yesterday's shown one included.
TEST_F(HistoryTest, ExportsFollowTheRulesOfSaveAs) {
  configured_.language = "DE";
  const fs::path documents = root_ / "profile" / "Documents";
  const fs::path b = root_ / "b";
  const fs::path usb = root_ / "usb";
  fs::create_directories(documents);
  fs::create_directories(usb);
  write_past_day(day_before(1), 4);
  auto w = open_window();
  connect(*w);
  feed(*w, reading());
  show_days(*w, day_before(1), 1);
  // The page stays while logging moves to B: A is a data folder of the run.
  folder_answer_ = b.string();
  click(*w, "choose_folder_button");
  feed(*w, reading());
  ASSERT_TRUE(history_shown(*w));

  const fs::path yesterday = data_ / DailyStorage::day_file_name("KALDO8", day_before(1));
  const fs::path live = b / day_file().filename();
  const fs::path refused[] = {
      yesterday,  // the day on the page
      root_ / "b" / ".." / "data" / yesterday.filename(),
      day_file(),  // A's today, no longer live
      live,
      b / day_file(local_now(), DailyStorage::DayFile::alarms).filename(),
      b / "kaldo8_2020-01-01.csv",  // any date, not there yet
  };
  std::map<fs::path, std::string> before;
  for (const fs::path& f : {yesterday, day_file(), live}) before[f] = read_bytes(f);
  for (const fs::path& target : refused) {
    for (const char* button : {"history_csv_button", "history_png_button"}) {
      boxes_.clear();
      save_answer_ = target.string();
      click(*w, button);
      ASSERT_EQ(boxes_.size(), 1u) << target << " " << button;
      EXPECT_EQ(boxes_[0].icon, MessageIcon::warning);
      EXPECT_EQ(boxes_[0].title, tr("DE", "history_not_saved"));
      EXPECT_EQ(boxes_[0].body, tr("DE", "history_export_is_day_file") + "\n" + target.string());
    }
  }
  EXPECT_TRUE(questions_.empty());
  for (const auto& [file, bytes] : before) EXPECT_EQ(read_bytes(file), bytes) << file;
  feed(*w, reading());
  EXPECT_EQ(read_bytes(live).rfind(before[live], 0), 0u);  // rows still go on

  // Never opened in a data folder: the documents, then the last export's.
  ASSERT_FALSE(save_requests_.empty());
  for (const SaveFileRequest& r : save_requests_)
    EXPECT_EQ(fs::path(r.start_folder), comparable_path(documents));
  boxes_.clear();
  save_answer_ = (b / "notes.csv").string();  // beside the day files, a name of its own
  click(*w, "history_csv_button");
  save_answer_ = (usb / "stats.csv").string();
  click(*w, "history_csv_button");
  EXPECT_TRUE(boxes_.empty());
  EXPECT_TRUE(questions_.empty());
  EXPECT_EQ(read_bytes(usb / "stats.csv"), statistics_csv(page(*w)->statistics(), "DE"));
  EXPECT_EQ(fs::path(save_requests_.back().start_folder), comparable_path(documents));
  save_answer_.reset();
  click(*w, "history_png_button");
  EXPECT_EQ(fs::path(save_requests_.back().start_folder), comparable_path(usb));
  click(*w, "save_as_button");  // and the day file's own copy follows suit
  EXPECT_EQ(fs::path(save_requests_.back().start_folder), comparable_path(usb));

  // Another existing file is replaced only after a question in the chosen
  // language; "No" leaves it as it was.
  write_bytes(usb / "chart.png", "mine");
  save_answer_ = (usb / "chart.png").string();
  question_answer_ = false;
  click(*w, "history_png_button");
  ASSERT_EQ(questions_.size(), 1u);
  EXPECT_EQ(questions_[0],
            std::make_pair(tr("DE", "replace_title"),
                           tr("DE", "history_replace_question", {{"name", "chart.png"}})));
  EXPECT_EQ(read_bytes(usb / "chart.png"), "mine");
  question_answer_ = true;
  click(*w, "history_png_button");
  EXPECT_EQ(questions_.size(), 2u);
  EXPECT_EQ(read_bytes(usb / "chart.png").substr(0, 4), "\x89PNG");
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(HistoryTest, ALanguageSwitchKeepsTheRangeAndTheChartsView) {
  write_past_day(day_before(2), 30);
  write_past_day(day_before(1), 30);
  auto w = open_window();
  show_days(*w, day_before(2), 2);
  history_chart(*w)->zoom(0.5);
  const auto view_start = history_chart(*w)->view_start();
  const auto view_end = history_chart(*w)->view_end();
  const HistoryView* shown_before = page(*w);
  choose(*w, "language_combo", "DE");
  ASSERT_TRUE(history_shown(*w));
  EXPECT_EQ(page(*w), shown_before);  // retranslated, not read again
  EXPECT_EQ(page(*w)->range(), DayRange::from(day_before(2), 2));
  EXPECT_EQ(history_chart(*w)->language(), "DE");
  EXPECT_EQ(history_chart(*w)->view_start(), view_start);
  EXPECT_EQ(history_chart(*w)->view_end(), view_end);
  EXPECT_EQ(part<QPushButton>(*w, "history_back_button")
                ->text()
                .contains(QString::fromStdString(tr("DE", "history_back"))),
            true);
  EXPECT_EQ(part<QTabWidget>(*w, "history_tabs")->tabText(0).toStdString(),
            tr("DE", "history_stats_tab"));
  EXPECT_EQ(text(part<RowTable>(*w, "history_stats")->topLevelItem(0), 0), tr("DE", "history_min"));
  EXPECT_EQ(text(part<RowTable>(*w, "history_alarms")->topLevelItem(0), 2),
            tr("DE", "alarm_high_event"));
}

TEST_F(HistoryTest, TheChartKeepsItsRoomAtTheMinimumWindowSize) {
  write_past_day(day_before(1), 3);
  auto w = open_window();
  w->show();
  show_days(*w, day_before(1), 1);
  for (const QSize size : {QSize(1050, 600), QSize(1050, 680), QSize(1420, 900)}) {
    w->resize(size);
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(w->size(), size);
    EXPECT_GE(history_chart(*w)->height(), history_chart(*w)->sizeHint().height()) << size.height();
  }
  // At the default size the statistics fit whole.
  const RowTable* stats = part<RowTable>(*w, "history_stats");
  EXPECT_GE(stats->viewport()->height(), stats->topLevelItemCount() * stats->row_height());
}

// "Year…" in the chooser opens the year at a glance for the selected day's
// year; a day clicked there is shown on the history page. Its summaries go to
// the settings folder, never into the data folder.
TEST_F(HistoryTest, TheYearAtAGlanceOpensTheDayClicked) {
  write_past_day(day_before(3), 4);
  write_past_day(day_before(1), 6);
  auto w = open_window();
  // The day files and alarm files; the audit trail (the language switch below)
  // and the daily reports have rules of their own.
  const auto record_files = [this] {
    std::set<fs::path> files;
    for (const auto& e : fs::recursive_directory_iterator(data_)) {
      const std::string name = e.path().lexically_relative(data_).string();
      if (name.find("_AUDYT_") == std::string::npos && name.rfind("Raporty", 0) != 0)
        files.insert(e.path());
    }
    return files;
  };
  const std::set<fs::path> data_files = record_files();
  click(*w, "history_button");
  calendar(*w)->setSelectedDate(calendar(*w)->selectedDate().addDays(-2));
  click(*w, "history_year_button");
  QCoreApplication::processEvents();
  auto* year_page = w->findChild<YearPage*>("year_page");
  if (!year_page) {
    for (QWidget* top : QApplication::topLevelWidgets()) {
      if (!year_page) year_page = top->findChild<YearPage*>("year_page");
    }
  }
  ASSERT_NE(year_page, nullptr);
  year_page->finish_building();
  const LocalDate day = day_before(3);
  EXPECT_EQ(year_page->calendar()->year(), static_cast<int>(day.year()));
  EXPECT_EQ(year_page->calendar()->grade(day), DayGrade::alarm);
  // A language switch in the window reaches the year's window too.
  choose(*w, "language_combo", "DE");
  const QString title = QString::fromStdString(
      tr("DE", "history_year_title", {{"year", std::to_string(static_cast<int>(day.year()))}}));
  bool titled = false;
  for (const QLabel* label : year_page->findChildren<QLabel*>()) titled |= label->text() == title;
  EXPECT_TRUE(titled);
  year_page->finish_building();
  EXPECT_TRUE(year_page->calendar()->tooltip(day).contains("Alarm"));
  const QPointF at = year_page->calendar()->cell_rect(day).center();
  QMouseEvent release(QEvent::MouseButtonRelease, at, at, Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  QApplication::sendEvent(year_page->calendar(), &release);
  QCoreApplication::processEvents();
  ASSERT_TRUE(history_shown(*w));
  EXPECT_EQ(page(*w)->range(), DayRange::from(day, 1));
  EXPECT_EQ(record_files(), data_files);
  EXPECT_TRUE(fs::is_directory(settings_file().parent_path() / "history_cache"));
}

}  // namespace
}  // namespace kaldo::testing
