#include "app/history_chooser.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTextCharFormat>
#include <QVBoxLayout>

#include "chart/gui/ui_fonts.h"
#include "i18n/i18n.h"

namespace kaldo {

namespace {

QString qs(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

QLocale calendar_locale(std::string_view language) {
  const std::pair<std::string_view, QLocale::Language> languages[] = {
      {"PL", QLocale::Polish},     {"CZ", QLocale::Czech},   {"SK", QLocale::Slovak},
      {"EN", QLocale::English},    {"DE", QLocale::German},  {"UA", QLocale::Ukrainian},
      {"LT", QLocale::Lithuanian}, {"LV", QLocale::Latvian}, {"ET", QLocale::Estonian},
      {"HU", QLocale::Hungarian}};
  for (const auto& [code, qt] : languages) {
    if (code == language) return QLocale(qt);
  }
  return QLocale(QLocale::Polish);
}

QDate to_qdate(LocalDate date) {
  return QDate(static_cast<int>(date.year()), static_cast<int>(static_cast<unsigned>(date.month())),
               static_cast<int>(static_cast<unsigned>(date.day())));
}

LocalDate from_qdate(QDate date) {
  return LocalDate{std::chrono::year{date.year()},
                   std::chrono::month{static_cast<unsigned>(date.month())},
                   std::chrono::day{static_cast<unsigned>(date.day())}};
}

DayCalendar::DayCalendar(const std::vector<LocalDate>& days, QWidget* parent)
    : QCalendarWidget(parent) {
  for (const LocalDate d : days) days_.insert(to_qdate(d));
  setGridVisible(false);
  setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
  // Days without a file are grey; the weekday formats are the base of every day's.
  QTextCharFormat grey;
  grey.setForeground(QColor("#a8a8a8"));
  for (int d = Qt::Monday; d <= Qt::Sunday; ++d) setWeekdayTextFormat(Qt::DayOfWeek(d), grey);
  QTextCharFormat with_file;
  with_file.setForeground(QColor("#1d1d1d"));
  with_file.setFontWeight(QFont::Bold);
  for (const QDate d : days_) setDateTextFormat(d, with_file);
  if (!days_.empty()) setDateRange(*days_.begin(), *days_.rbegin());
  // The range moved the selection without a signal; a later move goes from here.
  keep_on_file_days();
  connect(this, &QCalendarWidget::selectionChanged, this, [this] { keep_on_file_days(); });
}

void DayCalendar::keep_on_file_days() {
  if (moving_ || days_.empty()) return;
  const QDate wanted = selectedDate();
  if (has_file(wanted)) {
    last_good_ = wanted;
    return;
  }
  const bool later = !last_good_.isValid() || wanted > last_good_;
  const auto after = days_.upper_bound(wanted);
  const std::optional<QDate> next = after != days_.end() ? std::optional(*after) : std::nullopt;
  const std::optional<QDate> previous =
      after != days_.begin() ? std::optional(*std::prev(after)) : std::nullopt;
  const std::optional<QDate> target =
      later ? (next ? next : previous) : (previous ? previous : next);
  moving_ = true;
  setSelectedDate(*target);
  moving_ = false;
  last_good_ = *target;
}

void DayCalendar::show_range(QDate first, int count) {
  // Undo the previous tint, then tint the new range.
  for (int i = 0; i < tinted_count_; ++i) {
    const QDate d = tinted_.addDays(i);
    QTextCharFormat f = dateTextFormat(d);
    f.clearBackground();
    setDateTextFormat(d, f);
  }
  tinted_ = first;
  tinted_count_ = count;
  for (int i = 0; i < count; ++i) {
    const QDate d = first.addDays(i);
    QTextCharFormat f = dateTextFormat(d);
    f.setBackground(QColor("#d6e6fb"));
    setDateTextFormat(d, f);
  }
}

HistoryChooser::HistoryChooser(QWidget* parent, const std::vector<LocalDate>& days, LocalDate first,
                               int count, std::string_view language, ShowFn on_show, YearFn on_year)
    : QDialog(parent), language_(normalize_language(language)), on_show_(std::move(on_show)) {
  const auto t = [this](std::string_view key, const TrArgs& args = {}) {
    return qs(kaldo::tr(language_, key, args));
  };
  setWindowTitle(t("history_title"));
  setWindowModality(Qt::WindowModal);
  setFont(ui_font(UI_FONT_FAMILY, 10));

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(16, 14, 16, 14);
  column->setSpacing(10);
  auto* note = new QLabel(t("history_choose_note"));
  note->setWordWrap(true);
  column->addWidget(note);

  calendar_ = new DayCalendar(days, this);
  calendar_->setObjectName("history_calendar");
  calendar_->setLocale(calendar_locale(language_));
  calendar_->setSelectedDate(to_qdate(first));
  column->addWidget(calendar_);

  auto* count_row = new QHBoxLayout;
  count_row->addWidget(new QLabel(t("history_days")));
  count_ = new QSpinBox;
  count_->setObjectName("history_days");
  count_->setRange(1, MAX_HISTORY_DAYS);
  count_->setValue(count);
  count_row->addWidget(count_);
  count_row->addStretch(1);
  column->addLayout(count_row);

  chosen_ = new QLabel;
  chosen_->setObjectName("history_chosen");
  chosen_->setFont(ui_font(UI_FONT_FAMILY, 10, QFont::Bold));
  column->addWidget(chosen_);

  auto* buttons = new QDialogButtonBox;
  auto* show = buttons->addButton(t("history_show"), QDialogButtonBox::AcceptRole);
  show->setObjectName("history_show_button");
  show->setDefault(true);
  auto* cancel = buttons->addButton(t("cancel"), QDialogButtonBox::RejectRole);
  cancel->setObjectName("history_cancel_button");
  if (on_year) {
    auto* year = buttons->addButton(t("history_year"), QDialogButtonBox::ActionRole);
    year->setObjectName("history_year_button");
    connect(year, &QPushButton::clicked, this, [this, on_year] {
      const int chosen = calendar_->selectedDate().year();
      close();
      on_year(chosen);
    });
  }
  column->addWidget(buttons);

  connect(calendar_, &QCalendarWidget::selectionChanged, this, [this] { refresh(); });
  connect(count_, &QSpinBox::valueChanged, this, [this] { refresh(); });
  connect(calendar_, &QCalendarWidget::activated, show, &QPushButton::click);
  connect(show, &QPushButton::clicked, this, [this] {
    const DayRange chosen = range();
    // The window may replace this dialog's owner while it shows the range.
    const ShowFn show_range = on_show_;
    close();
    show_range(chosen);
  });
  connect(cancel, &QPushButton::clicked, this, &QDialog::close);
  refresh();
}

DayRange HistoryChooser::range() const {
  return DayRange::from(from_qdate(calendar_->selectedDate()), count_->value());
}

void HistoryChooser::refresh() {
  const DayRange r = range();
  int with_file = 0;
  for (const LocalDate d : r.dates()) with_file += calendar_->has_file(to_qdate(d)) ? 1 : 0;
  calendar_->show_range(to_qdate(r.first), r.days());
  chosen_->setText(qs(kaldo::tr(language_, "history_chosen",
                                {{"from", format_date(r.first)},
                                 {"to", format_date(r.last)},
                                 {"count", std::to_string(with_file)}})));
}

}  // namespace kaldo
