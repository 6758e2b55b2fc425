// The history page: a range of past days, read-only, on a chart of its own
// (zoom, pan, cursor and threshold lines as on the live chart), with the
// per-probe statistics, the range's alarm rows and the notes about what could
// not be read. It knows nothing of the logging; its owner feeds it the data,
// handles its buttons and tells it the language.
#pragma once

#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "history/history_range.h"
#include "history/statistics.h"
#include "history/thresholds_in_force.h"
#include "i18n/i18n.h"
#include "settings/settings.h"

class QLabel;
class QPushButton;
class QTabWidget;

namespace kaldo {

class ChartToolRow;
class ElidedLabel;
class RowTable;
class TemperatureChart;

class HistoryView : public QWidget {
 public:
  struct Actions {
    std::function<void()> back;
    std::function<void()> export_png;
    std::function<void()> export_csv;
    std::function<void()> report_pdf;
    std::function<void()> export_range;
  };

  // Takes the range's samples for its chart; `stats` are theirs.
  HistoryView(std::string_view language, HistoryData data, RangeStatistics stats,
              const std::vector<AlarmSetting>& alarms, Actions actions, QWidget* parent = nullptr);
  ~HistoryView() override;

  const DayRange& range() const { return range_; }
  const RangeStatistics& statistics() const { return stats_; }
  TemperatureChart* chart() const { return chart_; }
  // The probes (0 to 7) in alarm on the live side, named in the heading so a
  // live alarm is not missed while the past is shown; empty hides the line.
  void set_live_alarms(const std::vector<int>& probes);
  // What the audit trail says of the range: the chart draws each threshold
  // over the time it held, and a tab lists the changes.
  void set_settings_history(SettingsHistory history);
  // Every text again in `language`; the chart keeps its view.
  void set_language(std::string_view language);

 private:
  QWidget* build_header();
  QWidget* build_chart(const std::vector<AlarmSetting>& alarms, std::vector<Sample> samples);
  QWidget* build_statistics();
  QWidget* build_alarm_rows();
  QWidget* build_notes();
  void retranslate();
  void retranslate_statistics();
  void retranslate_alarm_rows();
  void retranslate_notes();
  void retranslate_changes();
  void render_live_alarms();
  QString t(std::string_view key, const TrArgs& args = {}) const;

  std::string language_;
  DayRange range_;
  RangeStatistics stats_;
  std::vector<AlarmRow> alarm_rows_;
  std::vector<HistoryNote> notes_;
  std::vector<AlarmSetting> probes_;  // today's: the names in the headings
  std::vector<AuditRow> changes_;
  std::vector<SettingsHistory::Damaged> damaged_trail_;
  std::vector<int> live_alarms_;
  Actions actions_;

  TemperatureChart* chart_ = nullptr;
  std::unique_ptr<ChartToolRow> tools_;
  QPushButton* back_ = nullptr;
  QLabel* heading_ = nullptr;
  QLabel* live_alarm_ = nullptr;
  QPushButton* png_ = nullptr;
  QPushButton* csv_ = nullptr;
  QPushButton* pdf_ = nullptr;
  QPushButton* export_ = nullptr;
  ElidedLabel* notes_line_ = nullptr;  // only when there are notes
  QTabWidget* tabs_ = nullptr;
  ElidedLabel* summary_ = nullptr;
  RowTable* stats_table_ = nullptr;
  RowTable* alarms_table_ = nullptr;
  RowTable* notes_table_ = nullptr;
  RowTable* changes_table_ = nullptr;  // once the trail is read
};

}  // namespace kaldo
