// Writes PNG screenshots of the year at a glance over a year of day files
// (alarms, outages, a probe unplugged for a while, a fortnight without files,
// a damaged file), its summaries made while shown, in the languages given,
// and a day's tooltip:
//   app_year_screenshots <folder> [language...]   (default PL EN)
#include <QApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QTemporaryDir>
#include <QToolTip>
#include <iostream>

#include "app/history_year.h"
#include "history/day_list.h"
#include "screenshot_run.h"
#include "year_days.h"

namespace {

using namespace kaldo;

void settle() {
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: app_year_screenshots <folder> [language...]\n";
    return 2;
  }
  kaldo::testing::ScreenshotRun run(argc, argv);
  const std::vector<std::string> languages = run.languages({"PL", "EN"});

  QTemporaryDir dir;
  const std::filesystem::path data = dir.path().toStdString() + "/data";
  kaldo::testing::write_year(data, 2026, 350);  // up to 16 December, "today"
  const LocalTime now = make_local(2026, 12, 16, 14, 30);
  const DayList list = days_with_data(data, "KALDO8");
  for (const std::string& language : languages) {
    YearPage::Source source{data, "KALDO8", dir.path().toStdString() + "/settings/history_cache",
                            list.days};
    YearPage page(
        source, 2026, language, [](LocalDate) {}, [now] { return now; });
    page.resize(page.sizeHint().expandedTo(QSize(900, 380)));
    page.show();
    // As it opens: the days with a file wait for their summaries.
    settle();
    run.save(&page, QString::fromStdString("year_" + language + "_building.png"));
    page.finish_building();
    settle();
    run.save(&page, QString::fromStdString("year_" + language + ".png"));
    YearCalendar* calendar = page.calendar();
    const LocalDate alarm_day{std::chrono::year{2026}, std::chrono::month{12}, std::chrono::day{7}};
    const QPoint at = calendar->cell_rect(alarm_day).center();
    QHelpEvent help(QEvent::ToolTip, at, calendar->mapToGlobal(at));
    QApplication::sendEvent(calendar, &help);
    settle();
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (w->inherits("QTipLabel") && w->isVisible())
        run.save(w, QString::fromStdString("year_" + language + "_tooltip.png"));
    }
    QToolTip::hideText();
  }
  return 0;
}
