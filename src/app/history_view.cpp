#include "app/history_view.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QSplitter>
#include <QTabBar>
#include <QTabWidget>
#include <QTreeWidgetItem>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "app/glyphs.h"
#include "app/labels.h"
#include "app/look.h"
#include "app/widgets.h"
#include "chart/gui/temperature_chart.h"
#include "chart/gui/ui_fonts.h"
#include "logger/session_listener.h"
#include "model/temperature_text.h"

namespace kaldo {

namespace {

constexpr int ROW_HEIGHT = 22;

QString temperature(std::optional<double> value) {
  return value ? qs(temperature_digits(*value)) : QStringLiteral("—");
}

QString duration(double seconds) { return qs(format_elapsed(std::round(seconds))); }

QTreeWidgetItem* add_row(RowTable* table, const QStringList& cells) {
  auto* item = new QTreeWidgetItem(cells);
  for (int c = 0; c < table->columnCount(); ++c)
    item->setTextAlignment(c, table->column_alignment(c) | Qt::AlignVCenter);
  table->addTopLevelItem(item);
  return item;
}

RowTable* new_table(const std::vector<RowTable::Column>& columns, int visible_rows,
                    const char* name) {
  auto* table = new RowTable(columns, ROW_HEIGHT, visible_rows);
  table->setObjectName(name);
  table->setFont(ui_font(UI_FONT_FAMILY, 10));
  table->header()->setFont(ui_font(UI_FONT_FAMILY, 10, QFont::Bold));
  table->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  define_entry_tags(*table);
  return table;
}

// The statistics' rows below the readings: one per status column, then the rest.
constexpr int STATUS_ROW = 4;

}  // namespace

HistoryView::HistoryView(std::string_view language, HistoryData data, RangeStatistics stats,
                         const std::vector<AlarmSetting>& alarms, Actions actions, QWidget* parent)
    : QWidget(parent),
      language_(normalize_language(language)),
      range_(data.range),
      stats_(std::move(stats)),
      alarm_rows_(std::move(data.alarms)),
      notes_(std::move(data.notes)),
      probes_(alarms),
      actions_(std::move(actions)) {
  setObjectName("history_view");
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(14, 10, 14, 8);
  column->setSpacing(6);
  column->addWidget(build_header());

  if (!notes_.empty()) {
    // What could not be read is said where it cannot be missed; the notes tab
    // has every line.
    notes_line_ = new ElidedLabel(Qt::ElideRight);
    notes_line_->setObjectName("history_notes_line");
    set_text_color(notes_line_, QColor("#a45d00"));
    column->addWidget(notes_line_);
  }

  auto* splitter = new QSplitter(Qt::Vertical);
  splitter->setObjectName("history_splitter");
  splitter->setChildrenCollapsible(false);
  splitter->addWidget(build_chart(alarms, std::move(data.samples)));
  tabs_ = new QTabWidget;
  tabs_->setObjectName("history_tabs");
  tabs_->setFont(ui_font(UI_FONT_FAMILY, 10));
  tabs_->addTab(build_statistics(), QString());
  // The range's summary beside the tabs, where it costs the tables no row.
  summary_ = new ElidedLabel(Qt::ElideRight);
  summary_->setObjectName("history_summary");
  summary_->setContentsMargins(12, 0, 4, 0);
  tabs_->setCornerWidget(summary_, Qt::TopRightCorner);
  tabs_->addTab(build_alarm_rows(), QString());
  tabs_->addTab(build_notes(), QString());
  if (!notes_.empty()) tabs_->tabBar()->setTabTextColor(2, QColor("#a45d00"));
  splitter->addWidget(tabs_);
  // The chart takes what the tables leave, but never less than it needs
  // for its axes; below that the tables scroll.
  splitter->setStretchFactor(0, 1);
  splitter->setStretchFactor(1, 0);
  column->addWidget(splitter, 1);
  retranslate();
}

HistoryView::~HistoryView() = default;

QString HistoryView::t(std::string_view key, const TrArgs& args) const {
  return qtr(language_, key, args);
}

void HistoryView::set_language(std::string_view language) {
  const std::string code = normalize_language(language);
  if (code == language_) return;
  language_ = code;
  retranslate();
}

QWidget* HistoryView::build_header() {
  auto* header = new QWidget;
  auto* row = new QHBoxLayout(header);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(8);

  back_ = new PaddedButton({}, 12, 7);
  back_->setObjectName("history_back_button");
  back_->setFont(ui_font(UI_FONT_FAMILY, 10, QFont::Bold));
  connect(back_, &QPushButton::clicked, this, [this] {
    if (actions_.back) actions_.back();
  });
  row->addWidget(back_);
  row->addSpacing(6);

  // Wraps rather than loses its end where a language's words are long.
  heading_ = new QLabel;
  heading_->setWordWrap(true);
  heading_->setObjectName("history_heading");
  heading_->setFont(ui_font(UI_FONT_FAMILY, 11, QFont::Bold));
  row->addWidget(heading_, 1);

  live_alarm_ = new QLabel;
  live_alarm_->setObjectName("history_live_alarm");
  live_alarm_->setFont(ui_font(UI_FONT_FAMILY, 10, QFont::Bold));
  live_alarm_->setStyleSheet(
      QStringLiteral(
          "QLabel { background: %1; color: white; padding: 4px 10px; border-radius: 3px; }")
          .arg(ALARM_RED_BACKGROUND));
  live_alarm_->hide();
  row->addSpacing(10);
  row->addWidget(live_alarm_);

  const std::pair<QPushButton**, std::function<void()> Actions::*> exports[] = {
      {&pdf_, &Actions::report_pdf},
      {&export_, &Actions::export_range},
      {&png_, &Actions::export_png},
      {&csv_, &Actions::export_csv}};
  for (const auto& [button, action] : exports) {
    *button = new PaddedButton({}, 11, 7);
    (*button)->setFont(ui_font(UI_FONT_FAMILY, 10));
    connect(*button, &QPushButton::clicked, this, [this, action = action] {
      if (actions_.*action) (actions_.*action)();
    });
    row->addWidget(*button);
  }
  png_->setObjectName("history_png_button");
  csv_->setObjectName("history_csv_button");
  pdf_->setObjectName("history_pdf_button");
  export_->setObjectName("history_export_button");
  return header;
}

QWidget* HistoryView::build_chart(const std::vector<AlarmSetting>& alarms,
                                  std::vector<Sample> samples) {
  auto* frame = new BorderFrame;
  auto* frame_column = new QVBoxLayout(frame);
  frame_column->setContentsMargins(0, 0, 0, 0);
  frame_column->setSpacing(0);
  chart_ = new TemperatureChart(frame, language_);
  chart_->setObjectName("history_chart");
  chart_->title_key = "history_chart_title";
  chart_->setMinimumHeight(chart_->sizeHint().height());

  // The live chart's tool row, on this chart.
  tools_ = std::make_unique<ChartToolRow>(chart_, language_);
  frame_column->addLayout(tools_->layout());
  frame_column->addWidget(chart_, 1);

  chart_->set_alarms(alarms);
  // Days without a file and outages inside a day break the lines.
  chart_->set_gap_seconds(stats_.chart_gap_seconds());
  chart_->set_samples(std::move(samples));
  // Whole days, midnight to midnight: the time labels fall on whole hours.
  chart_->set_view(to_epoch_seconds(range_.start()), to_epoch_seconds(range_.end()), false);
  return frame;
}

QWidget* HistoryView::build_statistics() {
  auto* page = new QWidget;
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(6, 6, 6, 6);
  column->setSpacing(4);

  // One column per probe, so that eight probes fit the narrowest window.
  std::vector<RowTable::Column> columns{{QString(), 150, Qt::AlignLeft, true}};
  for (int p = 0; p < MAX_PROBES; ++p)
    columns.push_back({QStringLiteral("S%1").arg(p + 1), 90, Qt::AlignHCenter, true});
  stats_table_ = new_table(columns, 10, "history_stats");

  const auto probe = [this](int p) -> const ProbeStatistics& {
    return stats_.probes[static_cast<std::size_t>(p)];
  };
  const auto add_measure = [&](const auto& cell) {
    QStringList cells{QString()};
    for (int p = 0; p < MAX_PROBES; ++p) cells << cell(probe(p));
    return add_row(stats_table_, cells);
  };
  add_measure([](const ProbeStatistics& s) { return temperature(s.min); });
  add_measure([](const ProbeStatistics& s) { return temperature(s.max); });
  add_measure([](const ProbeStatistics& s) { return temperature(s.mean); });
  add_measure([](const ProbeStatistics& s) { return QString::number(s.readings); });
  for (std::size_t i = 0; i <= STATUS_COLUMNS.size(); ++i) {
    QTreeWidgetItem* item =
        add_measure([i](const ProbeStatistics& s) { return duration(s.seconds[i]); });
    if (i == STATUS_COLUMNS.size() || STATUS_COLUMNS[i] == ProbeStatus::ok) continue;
    // Time in an alarm or without a reading stands out.
    const QColor colour(is_alarm(STATUS_COLUMNS[i]) ? ALARM_RED : "#a45d00");
    QFont bold = stats_table_->font();
    bold.setBold(true);
    for (int p = 0; p < MAX_PROBES; ++p) {
      if (probe(p).seconds[i] <= 0) continue;
      item->setForeground(p + 1, colour);
      item->setFont(p + 1, bold);
    }
  }
  column->addWidget(stats_table_, 1);
  return page;
}

QWidget* HistoryView::build_alarm_rows() {
  const auto center = Qt::AlignHCenter;
  alarms_table_ = new_table({{QString(), 165, center, false},
                             {QString(), 70, center, false},
                             {QString(), 360, Qt::AlignLeft, true},
                             {QString(), 150, center, false},
                             {QString(), 130, center, false}},
                            6, "history_alarms");
  for (const AlarmRow& row : alarm_rows_) {
    const std::optional<AlarmKind> kind = row.known_kind();
    QTreeWidgetItem* item =
        add_row(alarms_table_, {qs(format_date_time(row.time)),
                                row.probe.empty() ? QStringLiteral("—") : qs(row.probe), QString(),
                                temperature(row.temperature), temperature(row.threshold)});
    const std::string_view tag = entry_tag_name(kind ? alarm_entry_tag(*kind) : EntryTag::info);
    alarms_table_->set_row_tag(item,
                               QString::fromLatin1(tag.data(), static_cast<qsizetype>(tag.size())));
  }
  return alarms_table_;
}

QWidget* HistoryView::build_notes() {
  notes_table_ = new_table({{QString(), 600, Qt::AlignLeft, true}}, 6, "history_notes");
  notes_table_->setHeaderHidden(true);
  notes_table_->set_wrapping(true);
  if (notes_.empty())
    notes_table_->set_row_tag(add_row(notes_table_, {QString()}), QStringLiteral("info"));
  for (std::size_t i = 0; i < notes_.size(); ++i)
    notes_table_->set_row_tag(add_row(notes_table_, {QString()}), QStringLiteral("warn"));
  return notes_table_;
}

void HistoryView::retranslate() {
  chart_->set_language(language_);
  tools_->retranslate(language_);
  back_->setText(glyph_safe(QStringLiteral("◀  ")) + t("history_back"));
  heading_->setText(range_.days() == 1
                        ? t("history_heading_day", {{"date", format_date(range_.first)}})
                        : t("history_heading", {{"from", format_date(range_.first)},
                                                {"to", format_date(range_.last)}}));
  png_->setText(t("history_export_png"));
  csv_->setText(t("history_export_csv"));
  pdf_->setText(t("report_pdf_button"));
  export_->setText(t("report_export_button"));
  if (notes_line_) {
    QStringList lines;
    for (const HistoryNote& note : notes_)
      lines << t(note.catalogue_key(),
                 {{"date", format_date(note.day)}, {"count", std::to_string(note.count)}});
    notes_line_->setText(glyph_safe(QStringLiteral("⚠  ")) + lines.join(QStringLiteral("; ")));
  }
  tabs_->setTabText(0, t("history_stats_tab"));
  tabs_->setTabText(1, t("history_alarms_tab", {{"count", std::to_string(alarm_rows_.size())}}));
  tabs_->setTabText(2, t("history_notes_tab", {{"count", std::to_string(notes_.size())}}));
  if (stats_.rows == 0) {
    summary_->setText(t("history_no_rows"));
  } else {
    summary_->setText(
        t("history_summary", {{"rows", std::to_string(stats_.rows)},
                              {"covered", duration(stats_.covered_seconds).toStdString()},
                              {"no_data", duration(stats_.no_data_seconds()).toStdString()}}) +
        QStringLiteral("   (") + t("history_time_format") + QStringLiteral(")"));
  }
  summary_->setToolTip(summary_->text());
  retranslate_statistics();
  retranslate_alarm_rows();
  retranslate_notes();
  retranslate_changes();
  render_live_alarms();
}

void HistoryView::set_settings_history(SettingsHistory history) {
  // Each alarm row names its probe as it was named then.
  for (std::size_t i = 0; i < alarm_rows_.size(); ++i) {
    const std::string& probe = alarm_rows_[i].probe;
    if (probe.size() != 2 || probe[0] != 'S' || probe[1] < '1' || probe[1] > '8') continue;
    const auto then =
        std::find_if(history.steps.rbegin(), history.steps.rend(),
                     [&](const SettingsStep& s) { return s.from <= alarm_rows_[i].time; });
    if (then == history.steps.rend()) continue;
    const QString label = qs(probe_label(then->alarms, probe[1] - '1'));
    QTreeWidgetItem* item = alarms_table_->topLevelItem(static_cast<int>(i));
    item->setText(1, label);
    item->setToolTip(1, label);
  }
  std::vector<ChartModel::ThresholdStep> steps;
  for (SettingsStep& step : history.steps)
    steps.push_back({to_epoch_seconds(step.from), std::move(step.alarms)});
  chart_->set_threshold_steps(std::move(steps));
  changes_ = std::move(history.changes);
  damaged_trail_ = std::move(history.damaged);
  if (!changes_table_) {
    const auto center = Qt::AlignHCenter;
    changes_table_ = new_table({{QString(), 165, center, false},
                                {QString(), 110, center, false},
                                {QString(), 150, Qt::AlignLeft, false},
                                {QString(), 200, Qt::AlignLeft, true},
                                {QString(), 200, Qt::AlignLeft, true}},
                               6, "history_changes");
    tabs_->addTab(changes_table_, QString());
  }
  changes_table_->clear();
  // A damaged trail is said first: the changes below may be missing rows.
  for (std::size_t i = 0; i < damaged_trail_.size(); ++i)
    changes_table_->set_row_tag(
        add_row(changes_table_, {QString(), QString(), QString(), QString(), QString()}),
        QStringLiteral("warn"));
  for (const AuditRow& row : changes_) {
    QTreeWidgetItem* item =
        add_row(changes_table_, {qs(format_date_time(row.time)), qs(row.account), qs(row.setting),
                                 qs(row.old_value), qs(row.new_value)});
    for (int c = 3; c < 5; ++c) item->setToolTip(c, item->text(c));
    changes_table_->set_row_tag(item, QStringLiteral("info"));
  }
  if (changes_.empty() && damaged_trail_.empty())
    changes_table_->set_row_tag(
        add_row(changes_table_, {QString(), QString(), QString(), QString(), QString()}),
        QStringLiteral("info"));
  retranslate_changes();
}

void HistoryView::retranslate_changes() {
  if (!changes_table_) return;
  tabs_->setTabText(tabs_->indexOf(changes_table_),
                    t("history_changes") + QStringLiteral(" (%1)").arg(changes_.size()));
  changes_table_->set_headings({t("time"), t("audit_account"), t("audit_setting"),
                                t("audit_old_value"), t("audit_new_value")});
  int r = 0;
  for (const SettingsHistory::Damaged& d : damaged_trail_)
    changes_table_->topLevelItem(r++)->setText(
        0, t("history_audit_damaged", {{"file", d.file}, {"count", std::to_string(d.rows)}}));
  if (changes_.empty() && damaged_trail_.empty())
    changes_table_->topLevelItem(0)->setText(0, t("history_no_changes"));
}

void HistoryView::retranslate_statistics() {
  QStringList headings{t("probe")};
  for (int p = 0; p < MAX_PROBES; ++p) headings << qs(probe_label(probes_, p));
  stats_table_->set_headings(headings);
  const QString measures[] = {t("history_min"), t("history_max"), t("history_mean"),
                              t("history_readings")};
  for (int r = 0; r < STATUS_ROW; ++r) stats_table_->topLevelItem(r)->setText(0, measures[r]);
  for (std::size_t i = 0; i <= STATUS_COLUMNS.size(); ++i) {
    const bool other = i == STATUS_COLUMNS.size();
    stats_table_->topLevelItem(STATUS_ROW + static_cast<int>(i))
        ->setText(0, other ? t("history_other") : t(status_catalogue_key(STATUS_COLUMNS[i])));
  }
}

void HistoryView::retranslate_alarm_rows() {
  alarms_table_->set_headings({t("time"), t("probe"), t("event"), t("chart_temp"), t("threshold")});
  for (std::size_t i = 0; i < alarm_rows_.size(); ++i) {
    const AlarmRow& row = alarm_rows_[i];
    const std::optional<AlarmKind> kind = row.known_kind();
    // A kind this version does not know is shown as the file has it; a known
    // one in the language shown, with what its row adds (a count, a name).
    QString event = kind ? t(alarm_catalogue_key(*kind)) : qs(row.kind);
    const std::string detail(kind ? alarm_row_detail(*kind, row.description) : row.description);
    if (!detail.empty()) event += QStringLiteral(": ") + qs(detail);
    QTreeWidgetItem* item = alarms_table_->topLevelItem(static_cast<int>(i));
    item->setText(2, event);
    item->setToolTip(2, event);
  }
}

void HistoryView::retranslate_notes() {
  if (notes_.empty()) {
    notes_table_->topLevelItem(0)->setText(0, t("history_all_read"));
    return;
  }
  for (std::size_t i = 0; i < notes_.size(); ++i) {
    const HistoryNote& note = notes_[i];
    notes_table_->topLevelItem(static_cast<int>(i))
        ->setText(0, t(note.catalogue_key(),
                       {{"date", format_date(note.day)}, {"count", std::to_string(note.count)}}));
  }
}

void HistoryView::set_live_alarms(const std::vector<int>& probes) {
  live_alarms_ = probes;
  render_live_alarms();
}

void HistoryView::render_live_alarms() {
  if (live_alarms_.empty()) {
    live_alarm_->hide();
    return;
  }
  std::string names;
  for (const int p : live_alarms_) names += (names.empty() ? "" : ", ") + probe_label(probes_, p);
  live_alarm_->setText(glyph_safe(QStringLiteral("⚠  ")) +
                       t("history_live_alarm", {{"probes", names}}));
  live_alarm_->show();
}

}  // namespace kaldo
