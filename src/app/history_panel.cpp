#include "app/history_panel.h"

#include <QBuffer>
#include <QEvent>
#include <QPixmap>
#include <QVBoxLayout>
#include <algorithm>

#include "app/history_chooser.h"
#include "app/history_view.h"
#include "app/history_year.h"
#include "app/prompter.h"
#include "chart/gui/temperature_chart.h"
#include "common/file_error.h"
#include "history/day_list.h"
#include "history/statistics.h"
#include "history/thresholds_in_force.h"
#include "settings/settings.h"

namespace kaldo {

namespace {

// "<prefix>_<WHAT>_<first>[_<last>].<suffix>": never a day file's name.
std::string export_name(std::string_view prefix, std::string_view what, const DayRange& range,
                        std::string_view suffix) {
  std::string name = std::string(prefix) + "_" + std::string(what) + "_" + format_date(range.first);
  if (range.last != range.first) name += "_" + format_date(range.last);
  return name + "." + std::string(suffix);
}

}  // namespace

HistoryPanel::HistoryPanel(LoggerSession& session, const Prompter& prompter, QWidget* live_page,
                           QWidget* parent)
    : QStackedWidget(parent),
      SessionBound(session),
      prompter_(prompter),
      language_(session.settings().language),
      thresholds_(session.settings().alarms),
      live_alarms_(session.state().probes_in_alarm) {
  setObjectName("pages");
  addWidget(live_page);
}

void HistoryPanel::changeEvent(QEvent* event) {
  QStackedWidget::changeEvent(event);
  if (event->type() != QEvent::LanguageChange) return;
  if (view_) view_->set_language(language_);
  if (year_dialog_) {
    if (auto* year = year_dialog_->findChild<YearPage*>()) year->set_language(language_);
  }
}

void HistoryPanel::state_changed(const SessionState& state) {
  language_ = state.language;
  thresholds_ = state.thresholds;
  if (state.probes_in_alarm == live_alarms_) return;
  live_alarms_ = state.probes_in_alarm;
  if (view_) view_->set_live_alarms(live_alarms_);
}

void HistoryPanel::open_chooser() {
  if (chooser_) {
    chooser_->raise();
    chooser_->activateWindow();
    return;
  }
  const std::filesystem::path folder = path_from_utf8(session_.settings().data_dir);
  const DayList list = days_with_data(folder, session_.file_prefix());
  if (list.error) {
    prompter_.message(MessageIcon::error, prompter_.t("folder_error"),
                      prompter_.t("history_folder_error") + "\n" + *list.error);
    return;
  }
  if (list.days.empty()) {
    prompter_.message(MessageIcon::information, prompter_.t("no_data"),
                      prompter_.t("history_no_days"));
    return;
  }
  // The range shown now, else the latest day before today (the night that
  // midnight rolled off the live chart), else the latest day.
  LocalDate first = list.days.back();
  int count = 1;
  if (view_) {
    first = view_->range().first;
    count = view_->range().days();
  } else {
    const LocalDate today = local_date(session_.local_now());
    const auto before_today = std::lower_bound(list.days.begin(), list.days.end(), today);
    if (before_today != list.days.begin()) first = *std::prev(before_today);
  }
  auto* chooser = new HistoryChooser(
      prompter_.window(), list.days, first, count, session_.settings().language,
      [this](DayRange range) {
        if (!prompter_.closed()) show_history(range);
      },
      [this](int year) {
        if (!prompter_.closed()) open_year(year);
      });
  chooser->setObjectName("history_chooser");
  chooser->setAttribute(Qt::WA_DeleteOnClose);
  chooser_ = chooser;
  chooser->show();
}

void HistoryPanel::open_year(int year) {
  if (year_dialog_) {
    year_dialog_->raise();
    year_dialog_->activateWindow();
    return;
  }
  const std::filesystem::path folder = path_from_utf8(session_.settings().data_dir);
  const DayList list = days_with_data(folder, session_.file_prefix());
  // Summaries are no part of the record: they live beside the settings.
  YearPage::Source source{folder, session_.file_prefix(),
                          settings_file().parent_path() / "history_cache", list.days};
  auto* dialog = new QDialog(prompter_.window());
  dialog->setObjectName("year_dialog");
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setWindowTitle(QString::fromStdString(prompter_.t("history_title")));
  auto* layout = new QVBoxLayout(dialog);
  auto* page = new YearPage(
      source, year, language_,
      [this, dialog](LocalDate day) {
        dialog->close();
        if (!prompter_.closed()) show_history(DayRange::from(day, 1));
      },
      [this] { return session_.local_now(); }, dialog);
  layout->addWidget(page);
  year_dialog_ = dialog;
  dialog->show();
}

void HistoryPanel::show_history(DayRange range) {
  if (!range.valid()) return;
  const std::filesystem::path folder = path_from_utf8(session_.settings().data_dir);
  HistoryData data = load_history(folder, session_.file_prefix(), range);
  // Today's part of a range counts up to now, not to midnight.
  const LocalTime period_end = std::min(range.end(), session_.local_now());
  RangeStatistics stats = compute_statistics(data.samples, range.start(), period_end);

  HistoryView::Actions actions{[this] { back_to_live(); }, [this] { export_png(); },
                               [this] { export_csv(); }};
  auto* view = new HistoryView(language_, std::move(data), std::move(stats), thresholds_,
                               std::move(actions));
  // The thresholds each moment had, and the period's changes, from the trail.
  view->set_settings_history(
      thresholds_in_force(folder, session_.file_prefix(), range, session_.settings()));
  drop_view();
  view_ = view;
  addWidget(view);
  setCurrentWidget(view);
  view_->set_live_alarms(live_alarms_);
}

void HistoryPanel::back_to_live() {
  if (!view_) return;
  setCurrentIndex(0);
  drop_view();
}

void HistoryPanel::drop_view() {
  if (!view_) return;
  removeWidget(view_);
  // Out of the window's tree at once, so no search by name finds it; deleted
  // later, since its own button may be what called us.
  view_->hide();
  view_->setParent(nullptr);
  view_->deleteLater();
  view_ = nullptr;
}

void HistoryPanel::save_export(SaveFileRequest request, std::string_view bytes) {
  const std::optional<std::filesystem::path> target = prompter_.choose_save_target(
      std::move(request),
      {"history_not_saved", "history_export_is_day_file", "history_replace_question"});
  if (!target) return;
  try {
    session_.save_export(*target, bytes);
  } catch (const std::exception& e) {
    prompter_.message(MessageIcon::error, prompter_.t("save_error"), e.what());
  }
}

void HistoryPanel::export_png() {
  if (!view_) return;
  // The chart as it is shown now, before a dialog can cover or change it.
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  view_->chart()->grab().save(&buffer, "PNG");
  SaveFileRequest request;
  request.title = prompter_.t("history_png_title");
  request.proposed_name = export_name(session_.file_prefix(), "WYKRES", view_->range(), "png");
  request.default_suffix = "png";
  request.filters = {{"PNG", "*.png"}, {prompter_.t("all_files"), "*.*"}};
  save_export(std::move(request),
              std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

void HistoryPanel::export_csv() {
  if (!view_) return;
  const std::string bytes = statistics_csv(view_->statistics(), language_, thresholds_);
  SaveFileRequest request;
  request.title = prompter_.t("history_csv_title");
  request.proposed_name = export_name(session_.file_prefix(), "STATYSTYKI", view_->range(), "csv");
  request.default_suffix = "csv";
  request.filters = {{"CSV", "*.csv"}, {prompter_.t("all_files"), "*.*"}};
  save_export(std::move(request), bytes);
}

}  // namespace kaldo
