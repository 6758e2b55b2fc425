// The year at a glance over real day files: each day's colour, its tooltip,
// a click opening it, the summaries kept in the settings folder only.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <set>

#include "app/history_year.h"
#include "history/day_list.h"
#include "test_env.h"
#include "year_days.h"

namespace kaldo::testing {
namespace {

// Days count from 0 as in year_day_kind, so 11 is 12 January.
LocalDate day_of_2026(int d) {
  return LocalDate{std::chrono::local_days{std::chrono::year{2026} / 1 / 1} + std::chrono::days{d}};
}

class YearPageTest : public ::testing::Test {
 protected:
  // Days 0 to 219, up to 8 August; 200 to 213 get no file, which leaves 206.
  void SetUp() override { write_year(data_, 2026, 220); }
  std::unique_ptr<YearPage> page(std::string_view language = "EN") {
    // The days are listed anew for each page, and the clock stands at noon on 20 August, so the
    // result doesn't depend on the date of the run.
    const DayList list = days_with_data(data_, "KALDO8");
    return std::make_unique<YearPage>(
        YearPage::Source{data_, "KALDO8", cache_, list.days}, 2026, language,
        [this](LocalDate d) { opened_.push_back(d); }, [] { return make_local(2026, 8, 20, 12); });
  }
  std::set<std::filesystem::path> files_in(const std::filesystem::path& folder) const {
    std::set<std::filesystem::path> out;
    // The iterator yields folders as well as files.
    for (const auto& e : std::filesystem::recursive_directory_iterator(folder))
      out.insert(e.path());
    return out;
  }

  // Declared first: the two paths below are built from it, and members are initialised in this
  // order.
  TempDir dir_{"kaldo_year_"};
  std::filesystem::path data_ = dir_.path() / "data";
  std::filesystem::path cache_ = dir_.path() / "settings" / "history_cache";
  std::vector<LocalDate> opened_;
};

TEST_F(YearPageTest, EachDayIsColouredByTheWorstOfIt) {
  // Taken before the page exists, so that a file written while it is being built would show.
  const auto before = files_in(data_);
  auto p = page();
  p->finish_building();
  EXPECT_TRUE(p->progress().finished());
  // The damaged file counts too: it is there to be read, though nothing in it is usable.
  EXPECT_EQ(p->progress().total, 220 - 14);
  YearCalendar* calendar = p->calendar();
  const struct {
    int day;
    DayGrade grade;
  } cases[] = {
      {0, DayGrade::clean},          {11, DayGrade::alarm},    {5, DayGrade::gaps},
      {20, DayGrade::missing_probe}, {150, DayGrade::gaps},     // the damaged file
      {205, DayGrade::no_file},      {300, DayGrade::no_file},  // summer; after "today"
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.day);
    EXPECT_EQ(calendar->grade(day_of_2026(c.day)), c.grade);
    EXPECT_FALSE(calendar->pending(day_of_2026(c.day)));
  }
  // The record's folder is as it was; the summaries are in the settings folder.
  EXPECT_EQ(files_in(data_), before);
  EXPECT_EQ(files_in(cache_).size(), 1u + (220 - 14));  // its folder, a summary per day file
}

TEST_F(YearPageTest, ADaysTooltipHasEachProbesMinimumAndMaximum) {
  auto p = page();
  p->finish_building();
  // The second probe is at 8.4 °C from minute 130 to 169: 40 rows, the first at 02:10, and of
  // equal maxima the earliest time is shown.
  const QString tip = p->calendar()->tooltip(day_of_2026(11));
  EXPECT_TRUE(tip.contains("January 12, 2026")) << tip.toStdString();
  EXPECT_TRUE(tip.contains("Alarm"));
  EXPECT_TRUE(tip.contains(QString::fromUtf8("8.40 °C (02:10)"))) << tip.toStdString();
  EXPECT_TRUE(tip.contains("alarm 40 min"));
  EXPECT_FALSE(tip.contains("S7"));  // never plugged in
  // Minutes 600 to 699 have no rows. The step from 09:59 to 11:40 is 101 min, one of which is the
  // usual spacing.
  EXPECT_TRUE(p->calendar()->tooltip(day_of_2026(5)).contains("without data 100 min"));
}

TEST_F(YearPageTest, AClickOpensADayThatHasAFile) {
  auto p = page();
  p->finish_building();
  YearCalendar* calendar = p->calendar();
  // Day 205 has a cell but no file, so its click must leave no entry between the other two.
  for (const int d : {11, 205, 3}) {
    const QPointF at = calendar->cell_rect(day_of_2026(d)).center();
    QMouseEvent press(QEvent::MouseButtonPress, at, calendar->mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, calendar->mapToGlobal(at), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(calendar, &press);
    QApplication::sendEvent(calendar, &release);
  }
  EXPECT_EQ(opened_, (std::vector<LocalDate>{day_of_2026(11), day_of_2026(3)}));
  EXPECT_FALSE(calendar->date_at(QPoint(2, 2)));
  // 31 February has no cell.
  const QRect jan31 = calendar->cell_rect(day_of_2026(30));
  EXPECT_FALSE(calendar->date_at(jan31.center() + QPoint(0, jan31.height() + 2)));
}

TEST_F(YearPageTest, ASecondOpeningFindsEverySummaryKept) {
  // This page is gone at the end of the statement, so the next one can have the summaries only
  // from the cache folder. They must serve in another language too.
  page()->finish_building();
  auto again = page("PL");
  again->finish_building();
  EXPECT_EQ(again->progress().made, 0);
  EXPECT_EQ(again->calendar()->grade(day_of_2026(11)), DayGrade::alarm);
  EXPECT_TRUE(again->calendar()->tooltip(day_of_2026(11)).contains("12 stycznia 2026"));
  EXPECT_EQ(again->findChild<QLabel*>()->text().isEmpty(), false);
}

}  // namespace
}  // namespace kaldo::testing
