// The history page in the window: choosing days, the page over real day
// files, live logging going on behind it, the exports and a language switch.
#include <QCalendarWidget>
#include <QCoreApplication>
#include <QImage>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabWidget>

#include "app/history_view.h"
#include "history/statistics.h"
#include "live_fixture.h"

namespace kaldo::testing {
namespace {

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
  EXPECT_EQ(history_chart(*w)->alarms, configured_.alarms);  // the threshold lines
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

TEST_F(HistoryTest, ALanguageSwitchKeepsTheRangeAndTheChartsView) {
  write_past_day(day_before(2), 30);
  write_past_day(day_before(1), 30);
  auto w = open_window();
  show_days(*w, day_before(2), 2);
  history_chart(*w)->zoom(0.5);
  const auto view_start = history_chart(*w)->view_start;
  const auto view_end = history_chart(*w)->view_end;
  choose(*w, "language_combo", "DE");
  ASSERT_TRUE(history_shown(*w));
  EXPECT_EQ(page(*w)->range(), DayRange::from(day_before(2), 2));
  EXPECT_EQ(history_chart(*w)->language, "DE");
  EXPECT_EQ(history_chart(*w)->view_start, view_start);
  EXPECT_EQ(history_chart(*w)->view_end, view_end);
  EXPECT_EQ(part<QPushButton>(*w, "history_back_button")
                ->text()
                .contains(QString::fromStdString(tr("DE", "history_back"))),
            true);
}

TEST_F(HistoryTest, TheChartKeepsItsRoomAtTheMinimumWindowSize) {
  write_past_day(day_before(1), 3);
  auto w = open_window();
  w->show();
  show_days(*w, day_before(1), 1);
  for (const QSize size : {QSize(1050, 680), QSize(1420, 900)}) {
    w->resize(size);
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(w->size(), size);
    EXPECT_GE(history_chart(*w)->height(), history_chart(*w)->sizeHint().height()) << size.height();
  }
  // At the default size the statistics fit whole.
  const RowTable* stats = part<RowTable>(*w, "history_stats");
  EXPECT_GE(stats->viewport()->height(), stats->topLevelItemCount() * stats->row_height());
}

}  // namespace
}  // namespace kaldo::testing
