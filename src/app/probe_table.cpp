#include "app/probe_table.h"

#include <QEvent>
#include <QHeaderView>

#include "app/labels.h"
#include "app/look.h"
#include "chart/gui/ui_fonts.h"
#include "logger/status_rules.h"
#include "model/temperature_text.h"

namespace kaldo {

namespace {

const char* look_name(RowLook look) {
  switch (look) {
    case RowLook::alarm:
      return "alarm";
    case RowLook::missing:
      return "missing";
    case RowLook::invalid:
      return "invalid";
    case RowLook::ok:
      break;
  }
  return "ok";
}

constexpr const char* HEADINGS[] = {"probe", "temperature", "low_alarm", "high_alarm", "status"};

}  // namespace

ProbeTable::ProbeTable(LoggerSession& session, int row_height, QWidget* parent)
    : RowTable({{QString(), 170, Qt::AlignLeft, true},
                {QString(), 150, Qt::AlignHCenter, true},
                {QString(), 150, Qt::AlignHCenter, true},
                {QString(), 150, Qt::AlignHCenter, true},
                {QString(), 190, Qt::AlignHCenter, true}},
               row_height, 8, parent),
      SessionBound(session),
      lost_(session.state().connection == Connection::lost),
      thresholds_(session.settings().alarms),
      language_(session.settings().language),
      sample_(session.shown_sample()) {
  setObjectName("probe_table");
  setFont(ui_font(UI_FONT_FAMILY, 10));
  header()->setFont(ui_font(UI_FONT_FAMILY, 10, QFont::Bold));
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  define_tag("ok", QColor("#177c36"));
  define_tag("alarm", QColor(ALARM_RED), QColor("#fdeaea"));
  define_tag("missing", QColor("#666666"));
  define_tag("invalid", QColor("#b56a00"));
  define_tag("stale", QColor("#8a8a8a"), QColor("#f1f1f1"));
  for (int i = 0; i < MAX_PROBES; ++i) {
    const QString id = QStringLiteral("S%1").arg(i + 1);
    auto* item =
        new QTreeWidgetItem({id, QStringLiteral("—"), QString(), QString(), QStringLiteral("—")});
    for (int c = 0; c < columnCount(); ++c)
      item->setTextAlignment(c, column_alignment(c) | Qt::AlignVCenter);
    item->setData(0, Qt::UserRole + 1, id);
    addTopLevelItem(item);
  }
  retranslate();
}

void ProbeTable::changeEvent(QEvent* event) {
  RowTable::changeEvent(event);
  if (event->type() == QEvent::LanguageChange) retranslate();
}

void ProbeTable::state_changed(const SessionState& state) {
  const bool lost = state.connection == Connection::lost;
  if (lost == lost_ && state.thresholds == thresholds_ && state.language == language_) return;
  lost_ = lost;
  thresholds_ = state.thresholds;
  language_ = state.language;
  render();
}

void ProbeTable::reading_shown(const Sample& sample) {
  sample_ = sample;
  render();
}

void ProbeTable::retranslate() {
  if (translated_ == language_) return;
  translated_ = language_;
  QStringList headings;
  for (const char* key : HEADINGS) headings << qtr(language_, key);
  set_headings(headings);
  render();
}

void ProbeTable::render() {
  // The last real reading of a lost instrument: shown, greyed, with its time.
  const std::string lost_status =
      lost_ && sample_
          ? kaldo::tr(language_, "not_connected_since", {{"time", format_time(sample_->timestamp)}})
          : std::string();
  for (int i = 0; i < MAX_PROBES; ++i) {
    QTreeWidgetItem* row = topLevelItem(i);
    if (!row) continue;
    const auto p = static_cast<std::size_t>(i);
    const AlarmSetting a = p < thresholds_.size() ? thresholds_[p] : AlarmSetting{};
    const QString label = qs(probe_label(thresholds_, i));
    row->setText(0, label);
    // A long place name is cut by the column; the whole of it on hover.
    row->setToolTip(0, a.name.empty() ? QString() : label);
    row->setText(2, qs(alarm_text(a.low_enabled, a.low, language_)));
    row->setText(3, qs(alarm_text(a.high_enabled, a.high, language_)));
    if (!a.in_use) {
      row->setText(1, QStringLiteral("—"));
      row->setText(4, qtr(language_, "probe_not_in_use"));
      set_row_tag(row, QStringLiteral("missing"));
      continue;
    }
    if (!sample_) continue;
    const std::optional<double> t = sample_->temperature_at(p);
    // Only a present probe's valid reading is a temperature.
    const bool counts = sample_->present_at(p) && sample_->valid_at(p);
    row->setText(1, qs(temperature_screen_text(counts ? t : std::nullopt)));
    if (lost_) {
      row->setText(4, qs(lost_status));
    } else {
      const std::string_view key = status_catalogue_key(sample_->status_at(p));
      row->setText(4, key.empty() ? qs(std::string(sample_->status_text(p))) : qtr(language_, key));
    }
    const RowLook look = status_look(sample_->status_at(p), sample_->status_text(p));
    set_row_tag(row, QString::fromLatin1(lost_ ? "stale" : look_name(look)));
  }
}

}  // namespace kaldo
