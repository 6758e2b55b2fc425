// The "History…" dialog: a calendar of the days that have a data file (other
// days cannot be chosen) and the number of days, up to seven, from the
// chosen one. It only chooses; the window reads and shows the range.
#pragma once

#include <QCalendarWidget>
#include <QDialog>
#include <QLocale>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "history/history_range.h"

class QLabel;
class QPushButton;
class QSpinBox;

namespace kaldo {

// A calendar on which only the given days can be selected: they are drawn
// bold, the others grey, and the days of the chosen range on a tint.
class DayCalendar : public QCalendarWidget {
 public:
  DayCalendar(const std::vector<LocalDate>& days, QWidget* parent = nullptr);
  bool has_file(QDate date) const { return days_.count(date) != 0; }
  // Tints the range's days.
  void show_range(QDate first, int count);

 private:
  // A day without a file moves the selection on to the nearest day with one,
  // in the direction the selection was moving.
  void keep_on_file_days();

  std::set<QDate> days_;
  QDate last_good_;
  QDate tinted_;
  int tinted_count_ = 0;
  bool moving_ = false;
};

class HistoryChooser : public QDialog {
 public:
  using ShowFn = std::function<void(DayRange)>;
  using YearFn = std::function<void(int year)>;
  // `days` oldest first and not empty; `first` and `count` are the
  // selection it opens with. With `on_year`, "Year…" closes the chooser and
  // hands it the year of the selected day.
  HistoryChooser(QWidget* parent, const std::vector<LocalDate>& days, LocalDate first, int count,
                 std::string_view language, ShowFn on_show, YearFn on_year = {});

  DayRange range() const;

 private:
  void refresh();

  std::string language_;
  ShowFn on_show_;
  DayCalendar* calendar_;
  QSpinBox* count_;
  QLabel* chosen_;
};

// Month and weekday names in the window's language (Polish for an unknown
// code); the chooser's calendar and the year view use the same.
QLocale calendar_locale(std::string_view language);

QDate to_qdate(LocalDate date);
LocalDate from_qdate(QDate date);

}  // namespace kaldo
