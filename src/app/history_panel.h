// The window's middle: the live page, or past days in its place. It opens
// the "History…" chooser, reads the chosen range onto the history page, goes
// back to live and writes the page's two exports. Logging and alarms go on
// behind it; the live probes in alarm are named on the page.
#pragma once

#include <QDialog>
#include <QPointer>
#include <QStackedWidget>
#include <string>
#include <string_view>
#include <vector>

#include "app/prompts.h"
#include "app/session_bound.h"
#include "history/history_range.h"

namespace kaldo {

class HistoryChooser;
class YearPage;
class HistoryView;
class Prompter;

class HistoryPanel : public QStackedWidget, private SessionBound {
 public:
  // `live_page` is page 0.
  HistoryPanel(LoggerSession& session, const Prompter& prompter, QWidget* live_page,
               QWidget* parent = nullptr);

  // "History…": the chooser, opening on the range shown, else the latest
  // day before today.
  void open_chooser();

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void state_changed(const SessionState& state) override;
  // Reads the range and shows it in place of the live page.
  void show_history(DayRange range);
  // The year at a glance in a window of its own; a day clicked is shown.
  void open_year(int year);
  void back_to_live();
  void drop_view();
  void export_png();
  void export_csv();
  // "PDF report…": the days shown or their whole month, as a PDF.
  void report_pdf();
  // "Export…": the days' readings, figures and alarms as a workbook or CSV.
  void export_range();
  // Asks where under the rules of "Save as…" and writes the export; a
  // failure in a box.
  // `day_file_key`: the refusal's text when the target is a day file.
  void save_export(SaveFileRequest request, std::string_view bytes,
                   const char* day_file_key = "history_export_is_day_file");

  const Prompter& prompter_;
  std::string language_;
  std::vector<AlarmSetting> thresholds_;
  std::vector<int> live_alarms_;
  HistoryView* view_ = nullptr;
  QPointer<HistoryChooser> chooser_;
  QPointer<QDialog> year_dialog_;
};

}  // namespace kaldo
