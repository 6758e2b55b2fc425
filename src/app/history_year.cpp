/*
 * Draws a year as a grid, months down and days across, coloured by how complete and how calm each
 * day's file is, and runs the page around it. show_year() marks the days that have a file as
 * pending and hands their files to a SummaryBuilder, whose workers summarize them in the
 * background. A timer then calls poll(), which takes the finished summaries, grades them and
 * passes grade and tooltip to the calendar. The calendar stores entries just for days with a file,
 * so a day without an entry counts as having none.
 */
#include "app/history_year.h"

#include <QDate>
#include <QEvent>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QToolTip>
#include <QVBoxLayout>
#include <cmath>

#include "app/history_chooser.h"
#include "app/look.h"
#include "chart/gui/ui_fonts.h"
#include "i18n/i18n.h"
#include "model/temperature_text.h"
#include "storage/daily_storage.h"
#include "storage/day_columns.h"

namespace kaldo {

namespace {

constexpr int CELL_W = 24;
constexpr int CELL_H = 22;
constexpr int GAP = 2;
constexpr int HEAD_H = 18;

QString qs(const std::string& text) { return QString::fromStdString(text); }

std::string_view grade_key(DayGrade grade) {
  switch (grade) {
    case DayGrade::no_file:
      return "history_grade_no_file";
    case DayGrade::clean:
      return "history_grade_clean";
    case DayGrade::gaps:
      return "history_grade_gaps";
    case DayGrade::missing_probe:
      return "history_grade_missing";
    case DayGrade::alarm:
      return "history_grade_alarm";
  }
  return {};
}

// Packs month and day into one number without collisions, since a day stays below 32: 31 January
// is 63 and 1 February is 65. The year is not part of the key, so lookups have to compare it with
// year_ as well.
int key_of(unsigned month, unsigned day) { return static_cast<int>(month * 32 + day); }

// The result may be a date that does not exist, such as 31 April, so callers walking the grid test
// ok() before using it.
LocalDate make_date(int year, unsigned month, unsigned day) {
  return LocalDate{std::chrono::year{year}, std::chrono::month{month}, std::chrono::day{day}};
}

}  // namespace

YearCalendar::YearCalendar(std::string_view language, OpenDayFn on_open, QWidget* parent)
    : QWidget(parent), language_(language), on_open_(std::move(on_open)) {
  setObjectName("year_calendar");
  setMouseTracking(true);
  setFont(ui_font(UI_FONT_FAMILY, 9));
}

// Month names differ in width between languages, and the label column with them, so the layout is
// told that the size hint may have changed.
void YearCalendar::set_language(std::string_view language) {
  language_ = language;
  updateGeometry();
  update();
}

void YearCalendar::set_year(int year, const std::vector<LocalDate>& pending) {
  year_ = year;
  days_.clear();
  for (const LocalDate d : pending) {
    if (static_cast<int>(d.year()) == year)
      days_[key_of(static_cast<unsigned>(d.month()), static_cast<unsigned>(d.day()))].pending =
          true;
  }
  update();
}

bool YearCalendar::pending(LocalDate day) const {
  const auto it =
      days_.find(key_of(static_cast<unsigned>(day.month()), static_cast<unsigned>(day.day())));
  return it != days_.end() && static_cast<int>(day.year()) == year_ && it->second.pending;
}

// A result for another year is dropped, as its key would land on a day of the year shown. The
// entry is replaced whole, which also ends its pending state, and just that cell is repainted.
void YearCalendar::set_day(LocalDate day, DayGrade grade, QString tooltip) {
  if (static_cast<int>(day.year()) != year_) return;
  days_[key_of(static_cast<unsigned>(day.month()), static_cast<unsigned>(day.day()))] = {
      grade, std::move(tooltip)};
  update(cell_rect(day));
}

void YearCalendar::set_today(std::optional<LocalDate> today) {
  today_ = today;
  update();
}

// A pending day has an entry but no result yet, so paintEvent() and mouseReleaseEvent() ask
// pending() before they turn to this.
DayGrade YearCalendar::grade(LocalDate day) const {
  const auto it =
      days_.find(key_of(static_cast<unsigned>(day.month()), static_cast<unsigned>(day.day())));
  return it == days_.end() || static_cast<int>(day.year()) != year_ ? DayGrade::no_file
                                                                    : it->second.grade;
}

QString YearCalendar::tooltip(LocalDate day) const {
  const auto it =
      days_.find(key_of(static_cast<unsigned>(day.month()), static_cast<unsigned>(day.day())));
  if (it != days_.end() && static_cast<int>(day.year()) == year_ && !it->second.pending)
    return it->second.tooltip;
  return calendar_locale(language_).toString(QDate(year_, static_cast<int>(unsigned(day.month())),
                                                   static_cast<int>(unsigned(day.day()))),
                                             QLocale::LongFormat) +
         (pending(day) ? QString() : "\n" + qs(kaldo::tr(language_, "history_grade_no_file")));
}

// The widest short month name plus 10 pixels. The cells start at this x, so cell_rect(), date_at()
// and paintEvent() have to use the same value.
int YearCalendar::label_width() const {
  const QLocale locale = calendar_locale(language_);
  int widest = 0;
  for (int m = 1; m <= 12; ++m)
    widest = std::max(widest, fontMetrics().horizontalAdvance(
                                  locale.standaloneMonthName(m, QLocale::ShortFormat)));
  return widest + 10;
}

QSize YearCalendar::sizeHint() const {
  return {label_width() + 31 * (CELL_W + GAP), HEAD_H + 12 * (CELL_H + GAP)};
}

QRect YearCalendar::cell_rect(LocalDate day) const {
  const int m = static_cast<int>(static_cast<unsigned>(day.month()));
  const int d = static_cast<int>(static_cast<unsigned>(day.day()));
  return {label_width() + (d - 1) * (CELL_W + GAP), HEAD_H + (m - 1) * (CELL_H + GAP), CELL_W,
          CELL_H};
}

// The reverse of cell_rect(). The quotient picks the day or month and the remainder tells cell
// from gap: 60 pixels past the labels is day 60 / 26 + 1 = 3 with remainder 8, inside the cell,
// while 50 leaves remainder 24 and falls in the gap after day 2.
std::optional<LocalDate> YearCalendar::date_at(QPoint p) const {
  const int x = p.x() - label_width();
  const int y = p.y() - HEAD_H;
  // Must precede the divisions: they round towards zero, so x = -5 would otherwise pass as day 1.
  if (x < 0 || y < 0) return std::nullopt;
  const int d = x / (CELL_W + GAP) + 1;
  const int m = y / (CELL_H + GAP) + 1;
  if (d > 31 || m > 12 || x % (CELL_W + GAP) >= CELL_W || y % (CELL_H + GAP) >= CELL_H)
    return std::nullopt;
  const LocalDate date = make_date(year_, static_cast<unsigned>(m), static_cast<unsigned>(d));
  if (!date.ok()) return std::nullopt;
  return date;
}

QColor YearCalendar::color_of(DayGrade grade) {
  switch (grade) {
    case DayGrade::no_file:
      return QColor("#e6e6e6");
    case DayGrade::clean:
      return QColor("#6fbf73");
    case DayGrade::gaps:
      return QColor("#f2d04b");
    case DayGrade::missing_probe:
      return QColor("#f0922e");
    case DayGrade::alarm:
      return QColor(ALARM_RED);
  }
  return {};
}

void YearCalendar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing, false);
  const QLocale locale = calendar_locale(language_);
  const int labels = label_width();
  p.setPen(QColor("#555555"));
  for (int d = 1; d <= 31; ++d) {
    const QRect head(labels + (d - 1) * (CELL_W + GAP), 0, CELL_W, HEAD_H - 2);
    p.drawText(head, Qt::AlignCenter, QString::number(d));
  }
  for (unsigned m = 1; m <= 12; ++m) {
    const int top = HEAD_H + static_cast<int>(m - 1) * (CELL_H + GAP);
    p.setPen(QColor("#1d1d1d"));
    p.drawText(QRect(0, top, labels - 6, CELL_H), Qt::AlignRight | Qt::AlignVCenter,
               locale.standaloneMonthName(static_cast<int>(m), QLocale::ShortFormat));
    for (unsigned d = 1; d <= 31; ++d) {
      const LocalDate date = make_date(year_, m, d);
      if (!date.ok()) continue;
      const QRect cell = cell_rect(date);
      if (pending(date)) {
        // A file whose summary is still being made.
        p.fillRect(cell, Qt::white);
        p.setPen(QColor("#b8b8b8"));
        // Qt draws a one-pixel outline one pixel beyond the rectangle's right and bottom edges, so
        // the rectangle is made smaller by one to stay in the cell.
        p.drawRect(cell.adjusted(0, 0, -1, -1));
      } else {
        p.fillRect(cell, color_of(grade(date)));
      }
      if (today_ && *today_ == date) {
        p.setPen(QPen(QColor("#1d1d1d"), 2));
        p.drawRect(cell.adjusted(1, 1, -1, -1));
      }
    }
  }
}

void YearCalendar::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  const auto date = date_at(event->position().toPoint());
  // Pending days open too, since they have a file even though its summary is not ready. Days
  // without a file ignore the click.
  if (date && (pending(*date) || grade(*date) != DayGrade::no_file) && on_open_) on_open_(*date);
}

// The tooltip depends on the cell under the pointer, so it is handled here. Passing the cell's
// rectangle makes Qt close the tip once the pointer leaves that cell.
bool YearCalendar::event(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(event);
    const auto date = date_at(help->pos());
    if (date) {
      QToolTip::showText(help->globalPos(), tooltip(*date), this, cell_rect(*date));
    } else {
      QToolTip::hideText();
    }
    return true;
  }
  return QWidget::event(event);
}

// The calendar is created before retranslate() and show_year(), which use it. show_year() comes
// last, because it starts the workers and the timer.
YearPage::YearPage(Source source, int year, std::string_view language, OpenDayFn on_open,
                   std::function<LocalTime()> now, QWidget* parent)
    : QWidget(parent), source_(std::move(source)), language_(language), now_(std::move(now)) {
  setObjectName("year_page");
  auto* column = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;
  previous_ = new QPushButton(QString::fromUtf8("◀"), this);
  next_ = new QPushButton(QString::fromUtf8("▶"), this);
  previous_->setFixedWidth(36);
  next_->setFixedWidth(36);
  title_ = new QLabel(this);
  title_->setFont(ui_font(UI_FONT_FAMILY, 12, QFont::Bold));
  progress_ = new QLabel(this);
  top->addWidget(previous_);
  top->addWidget(title_);
  top->addWidget(next_);
  top->addSpacing(16);
  top->addWidget(progress_);
  top->addStretch(1);
  column->addLayout(top);
  calendar_ = new YearCalendar(language_, std::move(on_open), this);
  column->addWidget(calendar_);
  auto* legend = new QHBoxLayout;
  for (const DayGrade g : {DayGrade::clean, DayGrade::gaps, DayGrade::missing_probe,
                           DayGrade::alarm, DayGrade::no_file}) {
    auto* swatch = new QLabel(this);
    swatch->setFixedSize(14, 14);
    swatch->setStyleSheet("background:" + YearCalendar::color_of(g).name() + ";");
    auto* text = new QLabel(this);
    legend->addWidget(swatch);
    legend->addWidget(text);
    legend->addSpacing(12);
    legend_.emplace_back(g, text);
  }
  legend->addStretch(1);
  hint_ = new QLabel(this);
  legend->addWidget(hint_);
  column->addLayout(legend);
  column->addStretch(1);
  connect(previous_, &QPushButton::clicked, this, [this] { show_year(calendar_->year() - 1); });
  connect(next_, &QPushButton::clicked, this, [this] { show_year(calendar_->year() + 1); });
  poll_timer_.setInterval(150);
  connect(&poll_timer_, &QTimer::timeout, this, [this] { poll(); });
  retranslate();
  show_year(year);
}

YearPage::~YearPage() = default;

// The stored tooltips are finished strings in the old language, so show_year() runs again and they
// are rebuilt from the summaries.
void YearPage::set_language(std::string_view language) {
  language_ = language;
  calendar_->set_language(language);
  retranslate();
  show_year(calendar_->year());  // tooltips in the new language
}

void YearPage::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::LanguageChange) retranslate();
}

void YearPage::retranslate() {
  title_->setText(qs(kaldo::tr(language_, "history_year_title",
                               {{"year", std::to_string(calendar_ ? calendar_->year() : 0)}})));
  for (auto& [grade, label] : legend_) label->setText(qs(kaldo::tr(language_, grade_key(grade))));
  hint_->setText(qs(kaldo::tr(language_, "history_year_hint")));
  const auto p = progress();
  progress_->setVisible(!p.finished());
  progress_->setText(
      qs(kaldo::tr(language_, "history_year_progress",
                   {{"done", std::to_string(p.done)}, {"total", std::to_string(p.total)}})));
}

// The old builder goes first, so none of its results can reach the calendar after set_year() has
// cleared it. retranslate() follows the new builder, whose counts the progress text shows.
void YearPage::show_year(int year) {
  builder_.reset();  // stops after the day each worker is on
  calendar_->set_year(year, source_.days);
  const LocalDate today = local_date(now_());
  calendar_->set_today(static_cast<int>(today.year()) == year ? std::optional(today)
                                                              : std::nullopt);
  std::vector<SummaryBuilder::Day> days;
  for (const LocalDate d : source_.days) {
    if (static_cast<int>(d.year()) != year) continue;
    days.push_back({d, source_.folder / DailyStorage::day_file_name(source_.prefix, d)});
  }
  builder_ = std::make_unique<SummaryBuilder>(SummaryCache(source_.cache_folder), std::move(days),
                                              summary_threads());
  retranslate();
  poll_timer_.start();
}

SummaryBuilder::Progress YearPage::progress() const {
  return builder_ ? builder_->progress() : SummaryBuilder::Progress{};
}

// Runs on the timer and from finish_building(). The clock is read once, so the whole batch is
// graded against one moment. The timer stops when the builder reports that it has finished, and
// show_year() starts it again.
void YearPage::poll() {
  if (!builder_) return;
  const double now = to_epoch_seconds(now_());
  for (auto& [day, summary] : builder_->take_finished()) {
    const DayGrade grade = grade_day(summary, now);
    calendar_->set_day(day, grade, day_tooltip(day, summary, grade));
  }
  retranslate();
  if (progress().finished()) poll_timer_.stop();
}

// Blocks until the workers are done, then collects the results without waiting for the timer.
void YearPage::finish_building() {
  if (builder_) builder_->wait();
  poll();
}

QString YearPage::day_tooltip(LocalDate day, const DaySummary& s, DayGrade grade) const {
  const QLocale locale = calendar_locale(language_);
  QString text = locale.toString(QDate(static_cast<int>(day.year()),
                                       static_cast<int>(static_cast<unsigned>(day.month())),
                                       static_cast<int>(static_cast<unsigned>(day.day()))),
                                 QLocale::LongFormat) +
                 " — " + qs(kaldo::tr(language_, grade_key(grade)));
  for (int p = 0; p < MAX_PROBES; ++p) {
    const ProbeDayAggregate& a = s.probes[static_cast<std::size_t>(p)];
    if (a.readings == 0) continue;
    text += "\n" + qs(probe_label(p)) + ":  " + qs(temperature_screen_text(a.min)) + " (" +
            qs(format_time(a.min_time).substr(0, 5)) + ")  …  " +
            qs(temperature_screen_text(a.max)) + " (" + qs(format_time(a.max_time).substr(0, 5)) +
            ")";
    const double alarm = alarm_seconds(a);
    // Minutes are rounded up, so a short alarm does not read as zero: 1 second gives 1 minute and
    // 61 seconds give 2.
    if (alarm > 0)
      text +=
          ",  " + qs(kaldo::tr(language_, "history_year_alarm_minutes",
                               {{"minutes", std::to_string(std::lround(std::ceil(alarm / 60)))}}));
  }
  // For a day still running the count stops at the present, so hours to come are not taken as
  // missing; a past day is counted to its period_end. At 10:00, with a period from midnight and
  // 35400 seconds covered, 36000 - 35400 leaves 600 seconds, shown as 10 minutes.
  const double until = std::clamp(to_epoch_seconds(now_()), s.period_start, s.period_end);
  const double uncovered = std::max(0.0, until - s.period_start - s.covered_seconds);
  // Less than a minute in total is not mentioned. From there on it is rounded to the nearest
  // minute, so 89 seconds give 1 and 90 give 2.
  if (uncovered >= 60)
    text += "\n" + qs(kaldo::tr(language_, "history_year_no_data_minutes",
                                {{"minutes", std::to_string(std::lround(uncovered / 60))}}));
  return text;
}

}  // namespace kaldo
