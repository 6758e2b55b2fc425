// Past days in place of the live panes: the "History…" chooser, the history
// page, going back to live, and the page's two exports. The session knows
// nothing of it: logging and alarms go on while past days are shown.
#include <QBuffer>
#include <QPixmap>
#include <QStackedWidget>
#include <algorithm>

#include "app/history_chooser.h"
#include "app/history_view.h"
#include "app/main_window.h"
#include "chart/gui/temperature_chart.h"
#include "common/file_error.h"
#include "history/day_list.h"
#include "history/statistics.h"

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

void MainWindow::_open_history() {
  if (history_chooser_) {
    history_chooser_->raise();
    history_chooser_->activateWindow();
    return;
  }
  const std::filesystem::path folder = path_from_utf8(session_->settings().data_dir);
  const DayList list = days_with_data(folder, session_->storage().prefix);
  if (list.error) {
    _message(MessageIcon::error, _t("folder_error"),
             _t("history_folder_error") + "\n" + *list.error);
    return;
  }
  if (list.days.empty()) {
    _message(MessageIcon::information, _t("no_data"), _t("history_no_days"));
    return;
  }
  // The range shown now, else the latest day before today (the night that
  // midnight rolled off the live chart), else the latest day.
  LocalDate first = list.days.back();
  int count = 1;
  if (history_view_) {
    first = history_view_->range().first;
    count = history_view_->range().days();
  } else {
    const LocalDate today = local_date(session_->local_now());
    const auto before_today = std::lower_bound(list.days.begin(), list.days.end(), today);
    if (before_today != list.days.begin()) first = *std::prev(before_today);
  }
  auto* chooser = new HistoryChooser(this, list.days, first, count, session_->settings().language,
                                     [this](DayRange range) {
                                       if (!closed_) _show_history(range);
                                     });
  chooser->setObjectName("history_chooser");
  chooser->setAttribute(Qt::WA_DeleteOnClose);
  history_chooser_ = chooser;
  chooser->show();
}

void MainWindow::_show_history(DayRange range) {
  if (!range.valid()) return;
  const std::filesystem::path folder = path_from_utf8(session_->settings().data_dir);
  HistoryData data = load_history(folder, session_->storage().prefix, range);
  // Today's part of a range counts up to now, not to midnight.
  const LocalTime period_end = std::min(range.end(), session_->local_now());
  RangeStatistics stats = compute_statistics(data.samples, range.start(), period_end);

  HistoryView::Actions actions{[this] { _back_to_live(); }, [this] { _export_history_png(); },
                               [this] { _export_history_csv(); }};
  auto* view = new HistoryView(session_->settings().language, std::move(data), std::move(stats),
                               session_->settings().alarms, std::move(actions));
  _drop_history_view();
  history_view_ = view;
  pages_->addWidget(view);
  pages_->setCurrentWidget(view);
  _refresh_live_alarms();
}

void MainWindow::_back_to_live() {
  if (!history_view_) return;
  pages_->setCurrentIndex(0);
  _drop_history_view();
}

void MainWindow::_drop_history_view() {
  if (!history_view_) return;
  pages_->removeWidget(history_view_);
  // Out of the window's tree at once, so no search by name finds it; deleted
  // later, since its own button may be what called us.
  history_view_->hide();
  history_view_->setParent(nullptr);
  history_view_->deleteLater();
  history_view_ = nullptr;
}

std::optional<MainWindow::HistoryState> MainWindow::_history_state() const {
  if (!history_view_) return std::nullopt;
  const TemperatureChart* chart = history_view_->chart();
  return HistoryState{history_view_->range(), chart->view_start(), chart->view_end(),
                      chart->follow_latest()};
}

void MainWindow::_restore_history(const std::optional<HistoryState>& state) {
  if (!state) return;
  _show_history(state->range);
  if (!history_view_) return;
  TemperatureChart* chart = history_view_->chart();
  chart->set_view(state->view_start, state->view_end, state->follow_latest);
}

void MainWindow::_refresh_live_alarms() {
  if (!history_view_) return;
  std::vector<int> probes;
  const auto& statuses = session_->last_alarm_status();
  for (std::size_t p = 0; p < statuses.size(); ++p) {
    if (is_alarm(statuses[p])) probes.push_back(static_cast<int>(p));
  }
  history_view_->set_live_alarms(probes);
}

void MainWindow::_save_export(SaveFileRequest request, std::string_view bytes) {
  const std::optional<std::filesystem::path> target = _choose_save_target(
      std::move(request),
      {"history_not_saved", "history_export_is_day_file", "history_replace_question"});
  if (!target) return;
  try {
    session_->save_file(*target, bytes);
    add_entry({session_->local_now(),
               -1,
               EntryTag::info,
               "history_exported",
               {{"name", path_to_utf8(target->filename())}},
               {}});
  } catch (const std::exception& e) {
    _message(MessageIcon::error, _t("save_error"), e.what());
  }
}

void MainWindow::_export_history_png() {
  if (!history_view_) return;
  // The chart as it is shown now, before a dialog can cover or change it.
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  history_view_->chart()->grab().save(&buffer, "PNG");
  SaveFileRequest request;
  request.title = _t("history_png_title");
  request.proposed_name =
      export_name(session_->storage().prefix, "WYKRES", history_view_->range(), "png");
  request.default_suffix = "png";
  request.filters = {{"PNG", "*.png"}, {_t("all_files"), "*.*"}};
  _save_export(std::move(request),
               std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

void MainWindow::_export_history_csv() {
  if (!history_view_) return;
  const std::string bytes =
      statistics_csv(history_view_->statistics(), session_->settings().language);
  SaveFileRequest request;
  request.title = _t("history_csv_title");
  request.proposed_name =
      export_name(session_->storage().prefix, "STATYSTYKI", history_view_->range(), "csv");
  request.default_suffix = "csv";
  request.filters = {{"CSV", "*.csv"}, {_t("all_files"), "*.*"}};
  _save_export(std::move(request), bytes);
}

}  // namespace kaldo
