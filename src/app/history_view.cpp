#include "app/history_view.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QSplitter>
#include <QTabBar>
#include <QTabWidget>
#include <QTreeWidgetItem>
#include <QVBoxLayout>
#include <cmath>

#include "app/glyphs.h"
#include "app/look.h"
#include "app/widgets.h"
#include "chart/gui/temperature_chart.h"
#include "chart/gui/ui_fonts.h"
#include "logger/logger_session.h"
#include "model/temperature_text.h"

namespace kaldo {

namespace {

constexpr int ROW_HEIGHT = 22;

QString qs(const std::string& text) { return QString::fromStdString(text); }

QString temperature(std::optional<double> value) {
  return value ? qs(temperature_digits(*value)) : QStringLiteral("—");
}

QString duration(double seconds) { return qs(LoggerSession::_fmt_elapsed(std::round(seconds))); }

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
  table->define_tag("alarm", QColor(ALARM_RED));
  table->define_tag("warn", QColor("#a45d00"));
  table->define_tag("info", QColor("#245cb5"));
  return table;
}

}  // namespace

HistoryView::HistoryView(std::string_view language, HistoryData data, RangeStatistics stats,
                         const std::vector<AlarmSetting>& alarms, Actions actions, QWidget* parent)
    : QWidget(parent),
      language_(normalize_language(language)),
      range_(data.range),
      stats_(std::move(stats)),
      actions_(std::move(actions)) {
  setObjectName("history_view");
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(14, 10, 14, 8);
  column->setSpacing(6);
  column->addWidget(build_header());

  if (!data.notes.empty()) {
    // What could not be read is said where it cannot be missed; the notes tab
    // has every line.
    QStringList lines;
    for (const HistoryNote& note : data.notes)
      lines << t(note.catalogue_key(),
                 {{"date", format_date(note.day)}, {"count", std::to_string(note.count)}});
    auto* line = new ElidedLabel(Qt::ElideRight);
    line->setObjectName("history_notes_line");
    line->setText(glyph_safe(QStringLiteral("⚠  ")) + lines.join(QStringLiteral("; ")));
    set_text_color(line, QColor("#a45d00"));
    column->addWidget(line);
  }

  auto* splitter = new QSplitter(Qt::Vertical);
  splitter->setObjectName("history_splitter");
  splitter->setChildrenCollapsible(false);
  splitter->addWidget(build_chart(alarms, std::move(data.samples)));
  auto* tabs = new QTabWidget;
  tabs->setObjectName("history_tabs");
  tabs->setFont(ui_font(UI_FONT_FAMILY, 10));
  tabs->addTab(build_statistics(), t("history_stats_tab"));
  // The range's summary beside the tabs, where it costs the tables no row.
  tabs->setCornerWidget(build_summary(), Qt::TopRightCorner);
  tabs->addTab(build_alarm_rows(data.alarms),
               t("history_alarms_tab", {{"count", std::to_string(data.alarms.size())}}));
  tabs->addTab(build_notes(data.notes),
               t("history_notes_tab", {{"count", std::to_string(data.notes.size())}}));
  if (!data.notes.empty()) tabs->tabBar()->setTabTextColor(2, QColor("#a45d00"));
  splitter->addWidget(tabs);
  // The chart takes what the tables leave, but never less than it needs
  // for its axes; below that the tables scroll.
  splitter->setStretchFactor(0, 1);
  splitter->setStretchFactor(1, 0);
  column->addWidget(splitter, 1);
}

QString HistoryView::t(std::string_view key, const TrArgs& args) const {
  return qs(kaldo::tr(language_, key, args));
}

QWidget* HistoryView::build_header() {
  auto* header = new QWidget;
  auto* row = new QHBoxLayout(header);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(8);

  auto* back = new PaddedButton(glyph_safe(QStringLiteral("◀  ")) + t("history_back"), 12, 7);
  back->setObjectName("history_back_button");
  back->setFont(ui_font(UI_FONT_FAMILY, 10, QFont::Bold));
  connect(back, &QPushButton::clicked, this, [this] {
    if (actions_.back) actions_.back();
  });
  row->addWidget(back);
  row->addSpacing(6);

  // Wraps rather than loses its end where a language's words are long.
  auto* heading = new QLabel;
  heading->setWordWrap(true);
  heading->setText(range_.days() == 1
                       ? t("history_heading_day", {{"date", format_date(range_.first)}})
                       : t("history_heading", {{"from", format_date(range_.first)},
                                               {"to", format_date(range_.last)}}));
  heading->setObjectName("history_heading");
  heading->setFont(ui_font(UI_FONT_FAMILY, 11, QFont::Bold));
  row->addWidget(heading, 1);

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

  const std::pair<const char*, std::function<void()> Actions::*> exports[] = {
      {"history_export_png", &Actions::export_png}, {"history_export_csv", &Actions::export_csv}};
  for (const auto& [key, action] : exports) {
    auto* button = new PaddedButton(t(key), 11, 7);
    button->setFont(ui_font(UI_FONT_FAMILY, 10));
    button->setObjectName(std::string_view(key) == "history_export_png" ? "history_png_button"
                                                                        : "history_csv_button");
    connect(button, &QPushButton::clicked, this, [this, action = action] {
      if (actions_.*action) (actions_.*action)();
    });
    row->addWidget(button);
  }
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
  frame_column->addLayout(chart_tool_row(chart_, t("chart_24h"), t("chart_all"), t("chart_hint")));
  frame_column->addWidget(chart_, 1);

  chart_->set_alarms(alarms);
  // Days without a file and outages inside a day break the lines.
  chart_->set_gap_seconds(stats_.chart_gap_seconds());
  chart_->set_samples(std::move(samples));
  // Whole days, midnight to midnight: the time labels fall on whole hours.
  chart_->set_view(to_epoch_seconds(range_.start()), to_epoch_seconds(range_.end()), false);
  return frame;
}

QWidget* HistoryView::build_summary() {
  auto* summary = new ElidedLabel(Qt::ElideRight);
  summary->setObjectName("history_summary");
  if (stats_.rows == 0) {
    summary->setText(t("history_no_rows"));
  } else {
    summary->setText(
        t("history_summary", {{"rows", std::to_string(stats_.rows)},
                              {"covered", duration(stats_.covered_seconds).toStdString()},
                              {"no_data", duration(stats_.no_data_seconds()).toStdString()}}) +
        QStringLiteral("   (") + t("history_time_format") + QStringLiteral(")"));
  }
  summary->setToolTip(summary->text());
  summary->setContentsMargins(12, 0, 4, 0);
  return summary;
}

QWidget* HistoryView::build_statistics() {
  auto* page = new QWidget;
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(6, 6, 6, 6);
  column->setSpacing(4);

  // One column per probe, so that eight probes fit the narrowest window.
  std::vector<RowTable::Column> columns{{t("probe"), 150, Qt::AlignLeft, true}};
  for (int p = 0; p < MAX_PROBES; ++p)
    columns.push_back({QStringLiteral("S%1").arg(p + 1), 90, Qt::AlignHCenter, true});
  auto* table = new_table(columns, 10, "history_stats");

  const auto probe = [this](int p) -> const ProbeStatistics& {
    return stats_.probes[static_cast<std::size_t>(p)];
  };
  const auto add_measure = [&](const QString& label, const auto& cell) {
    QStringList cells{label};
    for (int p = 0; p < MAX_PROBES; ++p) cells << cell(probe(p));
    return add_row(table, cells);
  };
  add_measure(t("history_min"), [](const ProbeStatistics& s) { return temperature(s.min); });
  add_measure(t("history_max"), [](const ProbeStatistics& s) { return temperature(s.max); });
  add_measure(t("history_mean"), [](const ProbeStatistics& s) { return temperature(s.mean); });
  add_measure(t("history_readings"),
              [](const ProbeStatistics& s) { return QString::number(s.readings); });
  for (std::size_t i = 0; i <= STATUS_COLUMNS.size(); ++i) {
    const bool other = i == STATUS_COLUMNS.size();
    QTreeWidgetItem* item =
        add_measure(other ? t("history_other") : t(status_catalogue_key(STATUS_COLUMNS[i])),
                    [i](const ProbeStatistics& s) { return duration(s.seconds[i]); });
    if (other || STATUS_COLUMNS[i] == ProbeStatus::ok) continue;
    // Time in an alarm or without a reading stands out.
    const QColor colour(is_alarm(STATUS_COLUMNS[i]) ? ALARM_RED : "#a45d00");
    QFont bold = table->font();
    bold.setBold(true);
    for (int p = 0; p < MAX_PROBES; ++p) {
      if (probe(p).seconds[i] <= 0) continue;
      item->setForeground(p + 1, colour);
      item->setFont(p + 1, bold);
    }
  }
  column->addWidget(table, 1);
  return page;
}

QWidget* HistoryView::build_alarm_rows(const std::vector<AlarmRow>& rows) {
  const auto center = Qt::AlignHCenter;
  auto* table = new_table({{t("time"), 165, center, false},
                           {t("probe"), 70, center, false},
                           {t("event"), 360, Qt::AlignLeft, true},
                           {t("chart_temp"), 150, center, false},
                           {t("threshold"), 130, center, false}},
                          6, "history_alarms");
  for (const AlarmRow& row : rows) {
    const std::optional<AlarmKind> kind = row.known_kind();
    // A kind this version does not know is shown as the file has it.
    QString event = kind ? t(alarm_catalogue_key(*kind)) : qs(row.kind);
    if (!kind && !row.description.empty()) event += QStringLiteral(": ") + qs(row.description);
    QTreeWidgetItem* item =
        add_row(table, {qs(format_date_time(row.time)), qs(row.probe), event,
                        temperature(row.temperature), temperature(row.threshold)});
    item->setToolTip(2, event);
    const std::string_view tag = entry_tag_name(kind ? alarm_entry_tag(*kind) : EntryTag::info);
    table->set_row_tag(item, QString::fromLatin1(tag.data(), static_cast<qsizetype>(tag.size())));
  }
  return table;
}

QWidget* HistoryView::build_notes(const std::vector<HistoryNote>& notes) {
  auto* table = new_table({{QString(), 600, Qt::AlignLeft, true}}, 6, "history_notes");
  table->setHeaderHidden(true);
  table->set_wrapping(true);
  if (notes.empty()) {
    table->set_row_tag(add_row(table, {t("history_all_read")}), QStringLiteral("info"));
  }
  for (const HistoryNote& note : notes) {
    const QString text = t(note.catalogue_key(), {{"date", format_date(note.day)},
                                                  {"count", std::to_string(note.count)}});
    table->set_row_tag(add_row(table, {text}), QStringLiteral("warn"));
  }
  return table;
}

void HistoryView::set_live_alarms(const std::vector<int>& probes) {
  if (probes.empty()) {
    live_alarm_->hide();
    return;
  }
  std::string names;
  for (const int p : probes) names += (names.empty() ? "" : ", ") + ("S" + std::to_string(p + 1));
  live_alarm_->setText(glyph_safe(QStringLiteral("⚠  ")) +
                       t("history_live_alarm", {{"probes", names}}));
  live_alarm_->show();
}

}  // namespace kaldo
