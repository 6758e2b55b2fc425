// The year at a glance: a month-by-day grid of one year, each day coloured by
// the worst of it (history/day_grade.h), its minimum and maximum per probe in
// its tooltip; a click opens the day. The day summaries behind it are found
// in the cache or made in the background, newest day first, with the
// progress shown; the window stays live meanwhile.
#pragma once

#include <QTimer>
#include <QWidget>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "history/day_grade.h"
#include "history/summary_builder.h"

class QLabel;
class QPushButton;

namespace kaldo {

using OpenDayFn = std::function<void(LocalDate)>;

// The grid alone: twelve rows of up to 31 days.
class YearCalendar : public QWidget {
 public:
  YearCalendar(std::string_view language, OpenDayFn on_open, QWidget* parent = nullptr);

  void set_language(std::string_view language);
  // Shows `year`: the days of `pending` (that have a file) as waiting for
  // their summaries, every other day as without a file.
  void set_year(int year, const std::vector<LocalDate>& pending = {});
  int year() const { return year_; }
  void set_day(LocalDate day, DayGrade grade, QString tooltip);
  void set_today(std::optional<LocalDate> today);

  std::optional<LocalDate> date_at(QPoint point) const;
  QRect cell_rect(LocalDate day) const;
  DayGrade grade(LocalDate day) const;
  bool pending(LocalDate day) const;
  QString tooltip(LocalDate day) const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

  // The fill of each grade.
  static QColor color_of(DayGrade grade);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  bool event(QEvent* event) override;

 private:
  struct Day {
    DayGrade grade = DayGrade::no_file;
    QString tooltip;
    bool pending = false;
  };
  int label_width() const;

  std::string language_;
  OpenDayFn on_open_;
  int year_ = 2000;
  std::optional<LocalDate> today_;
  std::map<int, Day> days_;  // by month * 32 + day
};

class YearPage : public QWidget {
 public:
  struct Source {
    std::filesystem::path folder;  // the day files
    std::string prefix;
    std::filesystem::path cache_folder;  // in the settings folder
    std::vector<LocalDate> days;         // the days that have a data file
  };
  // Opens on `year`; `now` is the local time (today's file is still growing).
  YearPage(Source source, int year, std::string_view language, OpenDayFn on_open,
           std::function<LocalTime()> now, QWidget* parent = nullptr);
  ~YearPage() override;

  void set_language(std::string_view language);
  void show_year(int year);
  YearCalendar* calendar() const { return calendar_; }
  // Until the summaries of the year shown are all in (tests, pictures).
  void finish_building();
  SummaryBuilder::Progress progress() const;

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void retranslate();
  void poll();
  QString day_tooltip(LocalDate day, const DaySummary& summary, DayGrade grade) const;

  Source source_;
  std::string language_;
  std::function<LocalTime()> now_;
  std::unique_ptr<SummaryBuilder> builder_;
  QTimer poll_timer_;
  QLabel* title_;
  QLabel* progress_;
  QLabel* hint_;
  QPushButton* previous_;
  QPushButton* next_;
  std::vector<std::pair<DayGrade, QLabel*>> legend_;
  YearCalendar* calendar_;
};

}  // namespace kaldo
