/*
 * Switches between the live page and a view of past days that is built anew for each range. The
 * chooser and the year dialog lead to show_history(), which loads the files, computes the
 * statistics and swaps the new view in; the view's buttons call back into the panel for exports,
 * reports and the return to live. Exports build their bytes in memory first and then share
 * save_export(), which asks for the target and lets the session write. Settings and alarms arrive
 * through state_changed(), while a language change is drawn on the event that follows it.
 */
#include "app/history_panel.h"

#include <QBuffer>
#include <QEvent>
#include <QGuiApplication>
#include <QPixmap>
#include <QVBoxLayout>
#include <algorithm>

#include "app/app_info.h"
#include "app/history_chooser.h"
#include "app/history_view.h"
#include "app/history_year.h"
#include "app/prompter.h"
#include "chart/gui/temperature_chart.h"
#include "common/file_error.h"
#include "history/day_list.h"
#include "history/range_export.h"
#include "history/report_data.h"
#include "history/statistics.h"
#include "history/thresholds_in_force.h"
#include "report/daily_reporter.h"
#include "report/report_pdf.h"
#include "report/xlsx_export.h"
#include "settings/settings.h"

namespace kaldo {

namespace {

// "<prefix>_<WHAT>_<first>[_<last>].<suffix>": never a day file's name.
std::string export_name(std::string_view prefix, std::string_view what, const DayRange& range,
                        std::string_view suffix) {
  std::string name = std::string(prefix) + "_" + std::string(what) + "_" + format_date(range.first);
  // A one-day range carries a single date.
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
  // The live page must be the first one added: back_to_live() finds it by index 0.
  addWidget(live_page);
}

void HistoryPanel::changeEvent(QEvent* event) {
  QStackedWidget::changeEvent(event);
  if (event->type() != QEvent::LanguageChange) return;
  // language_ was stored by state_changed(), so that has to run before the event is delivered.
  if (view_) view_->set_language(language_);
  if (year_dialog_) {
    // Only the dialog is remembered, so its page is looked up by type.
    if (auto* year = year_dialog_->findChild<YearPage*>()) year->set_language(language_);
  }
}

void HistoryPanel::state_changed(const SessionState& state) {
  language_ = state.language;
  // Kept for the next view, statistics export or report; nothing is redrawn for it here.
  thresholds_ = state.thresholds;
  // The view is told only when the set of probes in alarm differs. A view opened later gets the
  // current set from show_history().
  if (state.probes_in_alarm == live_alarms_) return;
  live_alarms_ = state.probes_in_alarm;
  if (view_) view_->set_live_alarms(live_alarms_);
}

void HistoryPanel::open_chooser() {
  // One chooser at a time: a second request brings the open one forward with its selection
  // untouched.
  if (chooser_) {
    chooser_->raise();
    chooser_->activateWindow();
    return;
  }
  const std::filesystem::path folder = path_from_utf8(session_.settings().data_dir);
  // A folder that cannot be read and a folder without day files get different messages below; past
  // both checks the list has at least one day, which back() needs.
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
  // Reopening from a history view starts from the range on screen, so the user can adjust it.
  if (view_) {
    first = view_->range().first;
    count = view_->range().days();
  } else {
    const LocalDate today = local_date(session_.local_now());
    // lower_bound() gives the first day not before today, so the one in front of it is the latest
    // earlier day; this needs the list oldest first. With files on days 4 and 6 and today the 6th,
    // the result is 4. If today's file is the only one, there is nothing in front and first stays
    // at today.
    const auto before_today = std::lower_bound(list.days.begin(), list.days.end(), today);
    if (before_today != list.days.begin()) first = *std::prev(before_today);
  }
  auto* chooser = new HistoryChooser(
      prompter_.window(), list.days, first, count, session_.settings().language,
      [this](DayRange range) {
        // The dialog is not run modally in this call, so the choice comes later, when the main
        // window may already have been closed.
        if (!prompter_.closed()) show_history(range);
      },
      [this](int year) {
        if (!prompter_.closed()) open_year(year);
      });
  chooser->setObjectName("history_chooser");
  chooser->setAttribute(Qt::WA_DeleteOnClose);
  // The dialog deletes itself on closing and nothing here resets chooser_, so the member has to
  // become null by itself for the check at the top to hold.
  chooser_ = chooser;
  chooser->show();
}

void HistoryPanel::open_year(int year) {
  // An open year dialog is only brought forward; the year asked for is not passed on to it.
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
        // Closing first is fine although the call comes from a page inside the dialog:
        // WA_DeleteOnClose defers the deletion to the event loop.
        dialog->close();
        if (!prompter_.closed()) show_history(DayRange::from(day, 1));
      },
      [this] { return session_.local_now(); }, dialog);
  layout->addWidget(page);
  year_dialog_ = dialog;
  dialog->show();
}

void HistoryPanel::show_history(DayRange range) {
  // An invalid range leaves the page now shown in place.
  if (!range.valid()) return;
  const std::filesystem::path folder = path_from_utf8(session_.settings().data_dir);
  HistoryData data = load_history(folder, session_.file_prefix(), range);
  // Today's part of a range counts up to now, not to midnight.
  const LocalTime period_end = std::min(range.end(), session_.local_now());
  // Has to come before the view is built, because data is moved into it there.
  RangeStatistics stats = compute_statistics(data.samples, range.start(), period_end);

  HistoryView::Actions actions{[this] { back_to_live(); }, [this] { export_png(); },
                               [this] { export_csv(); }, [this] { report_pdf(); },
                               [this] { export_range(); }};
  auto* view = new HistoryView(language_, std::move(data), std::move(stats), thresholds_,
                               std::move(actions));
  // The thresholds each moment had, and the period's changes, from the trail.
  view->set_settings_history(
      thresholds_in_force(folder, session_.file_prefix(), range, session_.settings()));
  // The old view stays up until the new one is complete. It must be dropped before view_ is
  // assigned, since drop_view() works on view_ and clears it.
  drop_view();
  view_ = view;
  addWidget(view);
  setCurrentWidget(view);
  // state_changed() passes on changes only, so a new view would not learn of alarms that were
  // already active.
  view_->set_live_alarms(live_alarms_);
}

void HistoryPanel::back_to_live() {
  if (!view_) return;
  // The live page is brought up first, so the view is no longer the current page when it is
  // removed.
  setCurrentIndex(0);
  drop_view();
}

void HistoryPanel::drop_view() {
  if (!view_) return;
  // removeWidget() only takes the view out of the stack; it stays a child of the panel and is not
  // deleted, hence the steps below.
  removeWidget(view_);
  // Out of the window's tree at once, so no search by name finds it; deleted
  // later, since its own button may be what called us.
  view_->hide();
  view_->setParent(nullptr);
  view_->deleteLater();
  // From here the export and report methods return at once until another view is set.
  view_ = nullptr;
}

// bytes is only a view, so the caller's buffer has to live until this returns, through the file
// dialog as well. A failed write is caught here and shown, so the callers need no handling of
// their own.
void HistoryPanel::save_export(SaveFileRequest request, std::string_view bytes,
                               const char* day_file_key) {
  const std::optional<std::filesystem::path> target = prompter_.choose_save_target(
      std::move(request), {"history_not_saved", day_file_key, "history_replace_question"});
  // Without a target nothing is written and no message is added here.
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
  // The length is given explicitly because PNG data contains zero bytes.
  save_export(std::move(request),
              std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

void HistoryPanel::export_csv() {
  if (!view_) return;
  // Uses the figures the view already holds, so the file agrees with the screen even if the day
  // files have grown since.
  const std::string bytes = statistics_csv(view_->statistics(), language_, thresholds_);
  SaveFileRequest request;
  request.title = prompter_.t("history_csv_title");
  request.proposed_name = export_name(session_.file_prefix(), "STATYSTYKI", view_->range(), "csv");
  request.default_suffix = "csv";
  request.filters = {{"CSV", "*.csv"}, {prompter_.t("all_files"), "*.*"}};
  save_export(std::move(request), bytes);
}

namespace {

// Reads and figures the days as the report shows them, with the wait cursor.
ReportData read_report(const LoggerSession& session, LocalDate first, LocalDate last,
                       const std::vector<AlarmSetting>& thresholds) {
  // Reads the day files again instead of using the view's data, as a report may cover a whole
  // month while the view shows a few days. Readings and setting changes are loaded for the same
  // first and last day.
  const std::filesystem::path folder = path_from_utf8(session.settings().data_dir);
  return make_report_data(
      load_days(folder, session.file_prefix(), first, last), session.local_now(), thresholds,
      session_report_heading(session, std::string(APP_NAME) + " " + APP_VERSION),
      load_changes(folder, session.file_prefix(), first, last));
}

// Qt keeps override cursors on a stack, so each one set must be restored once. The destructor does
// that on every way out, exceptions included.
struct WaitCursor {
  WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
  ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
};

}  // namespace

void HistoryPanel::report_pdf() {
  if (!view_) return;
  // Copied before the question is asked: the view may be gone by the time it is answered, and
  // nothing below uses view_ again.
  const DayRange range = view_->range();
  // The month is that of the range's first day: a range from the last day of April into May offers
  // April. chrono's last finds the month's length, leap years included.
  const LocalDate month_first{range.first.year(), range.first.month(), std::chrono::day{1}};
  const LocalDate month_last{range.first.year() / range.first.month() / std::chrono::last};
  // The first seven characters of the date are the year and month.
  const std::string month = format_date(month_first).substr(0, 7);
  const int answer = prompter_.choose(
      {prompter_.t("report_pdf_title"),
       prompter_.t("report_scope_question"),
       {prompter_.t("report_scope_shown"), prompter_.t("report_scope_month", {{"month", month}}),
        prompter_.t("cancel")},
       0,
       2});
  // Answers follow the order of the list above: 0 is the shown range, 1 the month, 2 cancel.
  if (answer == 2 || prompter_.closed()) return;
  const bool whole_month = answer == 1;
  const LocalDate first = whole_month ? month_first : range.first;
  const LocalDate last = whole_month ? month_last : range.last;
  QByteArray pdf;
  {
    // The block ends before any message or file dialog opens, so the user gets the normal cursor
    // back for them.
    const WaitCursor waiting;
    // Qualified because the member function of the same name hides the free one.
    pdf = kaldo::report_pdf(read_report(session_, first, last, thresholds_), language_);
  }
  // Here a failure shows as an empty result, so it is checked before a file name is asked for.
  if (pdf.isEmpty()) {
    prompter_.message(MessageIcon::error, prompter_.t("save_error"),
                      prompter_.t("history_not_saved"));
    return;
  }
  SaveFileRequest request;
  request.title = prompter_.t("report_pdf_title");
  request.proposed_name =
      export_name(session_.file_prefix(), "RAPORT", DayRange{first, last}, "pdf");
  request.default_suffix = "pdf";
  request.filters = {{"PDF", "*.pdf"}, {prompter_.t("all_files"), "*.*"}};
  save_export(std::move(request),
              std::string_view(pdf.constData(), static_cast<std::size_t>(pdf.size())),
              "report_is_day_file");
}

void HistoryPanel::export_range() {
  if (!view_) return;
  const DayRange range = view_->range();
  std::vector<std::string> answers;
  // Runs parallel to answers, because the workbook is offered only when it can be made. Without
  // it, answer 0 means forms[0], which is 1; with it, answer 0 means form 0.
  std::vector<int> forms;  // 0 workbook, 1 ";" CSV, 2 "," CSV
  if (xlsx_available()) {
    answers.push_back(prompter_.t("report_form_xlsx"));
    forms.push_back(0);
  }
  answers.push_back(prompter_.t("report_form_semicolon"));
  forms.push_back(1);
  answers.push_back(prompter_.t("report_form_comma"));
  forms.push_back(2);
  answers.push_back(prompter_.t("cancel"));
  // Cancel is the last answer and has no entry in forms: 2 without the workbook, 3 with it.
  const int cancel = static_cast<int>(answers.size()) - 1;
  const int answer = prompter_.choose({prompter_.t("report_export_title"),
                                       prompter_.t("report_export_question"), answers, 0, cancel});
  // This check also keeps the index into forms within bounds.
  if (answer < 0 || answer >= cancel || prompter_.closed()) return;
  const int form = forms[static_cast<std::size_t>(answer)];
  std::string bytes;
  SaveFileRequest request;
  request.title = prompter_.t("report_export_title");
  try {
    // Inside the try block, so the wait cursor is gone before the handler shows its message.
    const WaitCursor waiting;
    ReportData report = read_report(session_, range.first, range.last, thresholds_);
    if (form == 0) {
      bytes = range_xlsx(report, language_);
    } else {
      bytes =
          readings_csv(report.samples, form == 1 ? CsvForm::semicolon_comma : CsvForm::comma_point,
                       language_, report.probe_names);
    }
  } catch (const std::exception& e) {
    prompter_.message(MessageIcon::error, prompter_.t("save_error"), e.what());
    return;
  }
  // One suffix feeds the proposed name, the default suffix and the filter, so the three agree.
  const char* suffix = form == 0 ? "xlsx" : "csv";
  request.proposed_name = export_name(session_.file_prefix(), "ODCZYTY", range, suffix);
  request.default_suffix = suffix;
  request.filters = {{std::string(form == 0 ? "Excel" : "CSV"), std::string("*.") + suffix},
                     {prompter_.t("all_files"), "*.*"}};
  save_export(std::move(request), bytes, "report_is_day_file");
}

}  // namespace kaldo
