// What the session shows: the event list, the chart, the probe table and the
// labels, rendered in the current language.
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidgetItem>

#include "app/glyphs.h"
#include "app/labels.h"
#include "app/main_window.h"
#include "app/widgets.h"
#include "chart/gui/temperature_chart.h"
#include "logger/status_rules.h"
#include "model/outage.h"

namespace kaldo {

namespace {

QString qs(const std::string& text) { return QString::fromStdString(text); }

const char* tag_name(EntryTag tag) {
  switch (tag) {
    case EntryTag::warn:
      return "warn";
    case EntryTag::alarm:
      return "alarm";
    case EntryTag::info:
      break;
  }
  return "info";
}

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

}  // namespace

void MainWindow::add_entry(const LogEntry& entry) {
  entries_.push_front(entry);
  while (entries_.size() > static_cast<std::size_t>(MAX_EVENTS)) entries_.pop_back();
  events_->insertTopLevelItem(0, _entry_item(entry));
  while (events_->topLevelItemCount() > MAX_EVENTS)
    delete events_->takeTopLevelItem(events_->topLevelItemCount() - 1);
}

void MainWindow::repeat_entry(const LogEntry& entry) {
  if (entries_.empty() || !entries_.front().same_as(entry)) return add_entry(entry);
  LogEntry& newest = entries_.front();
  ++newest.repeats;
  newest.time = entry.time;
  delete events_->takeTopLevelItem(0);
  events_->insertTopLevelItem(0, _entry_item(newest));
}

void MainWindow::_render_entries() {
  events_->clear();
  for (const LogEntry& entry : entries_) events_->addTopLevelItem(_entry_item(entry));
}

QTreeWidgetItem* MainWindow::_entry_item(const LogEntry& entry) {
  const std::string probe = entry.probe >= 0 ? "S" + std::to_string(entry.probe + 1) : "—";
  const std::string text = entry_text(entry, session_->settings().language);
  auto* item = new QTreeWidgetItem({qs(format_time(entry.time)), qs(probe), qs(text)});
  for (int c = 0; c < events_->columnCount(); ++c)
    item->setTextAlignment(c, events_->column_alignment(c) | Qt::AlignVCenter);
  item->setToolTip(2, qs(text));
  events_->set_row_tag(item, QString::fromLatin1(tag_name(entry.tag)));
  return item;
}

void MainWindow::chart_set_samples(std::vector<Sample> samples, bool keep_view) {
  // Demo mode begins and ends with a new list.
  _update_chart_gap();
  const bool following = keep_view && chart_->follow_latest() && chart_->view_start() &&
                         chart_->view_end() && !samples.empty();
  const double span = following ? *chart_->view_end() - *chart_->view_start() : 0.0;
  const std::optional<double> newest =
      following ? std::optional<double>(to_epoch_seconds(samples.back().timestamp))
                : std::nullopt;
  chart_->set_samples(std::move(samples), keep_view);
  // A view that follows the newest sample keeps following it, as it does
  // with every appended sample.
  if (newest) chart_->set_view(*newest - span, *newest, true);
}

void MainWindow::_update_chart_gap() {
  chart_->set_gap_seconds(session_->demo_mode()
                              ? ChartModel::NO_GAPS
                              : outage_gap_seconds(session_->settings().interval_seconds));
}

void MainWindow::chart_append(const Sample& sample) { chart_->append_sample(sample); }

void MainWindow::chart_show_24h() { chart_->show_24h(); }

void MainWindow::chart_set_alarms(const std::vector<AlarmSetting>& alarms) {
  chart_->set_alarms(alarms);
}

void MainWindow::show_sample(const Sample& sample) {
  _refresh_table(sample);
  _refresh_live_alarms();
}

void MainWindow::state_changed() {
  const LoggerSession& s = *session_;
  _refresh_connection_labels();
  _update_toggle_button();
  path_var_.set(s.path_text());
  measurements_var_.set(std::to_string(s.measurement_count()));
  session_var_.set(LoggerSession::_fmt_elapsed(s.elapsed_shown()));
  switch (s.next_save().kind) {
    case NextSave::Kind::demo:
      next_save_var_.set(_t("demo"));
      break;
    case NextSave::Kind::seconds:
      next_save_var_.set(std::to_string(s.next_save().seconds) + " " + _t("seconds"));
      break;
    case NextSave::Kind::dash:
      next_save_var_.set("—");
      break;
  }
  switch (s.current_file().kind) {
    case CurrentFile::Kind::demo:
      current_file_var_.set(_t("demo") + " —");
      break;
    case CurrentFile::Kind::named:
      current_file_var_.set(s.current_file().name.value_or("—"));
      break;
    case CurrentFile::Kind::none:
      current_file_var_.set("");
      break;
  }
  const Footer& f = s.footer();
  switch (f.kind) {
    case Footer::Kind::none:
      footer_var_.set("");
      break;
    case Footer::Kind::demo:
      footer_var_.set(_t("demo_footer"));
      break;
    case Footer::Kind::auto_save:
      footer_var_.set(_t("auto_save"));
      break;
    case Footer::Kind::save_stopped:
      footer_var_.set(_t("save_stopped"));
      break;
    case Footer::Kind::save_ok:
      footer_var_.set(_t("save_ok"));
      break;
    case Footer::Kind::save_error:
      footer_var_.set(_t("save_error") + ": " + f.error);
      break;
    case Footer::Kind::lost:
      footer_var_.set(_t("lost_footer"));
      break;
  }
  _refresh_footer_look();
  // A lost instrument cannot be missed: a banner, and the table greyed.
  const bool lost = s.instrument_lost();
  if (lost) {
    const std::string time =
        s.last_sample() ? format_time(s.last_sample()->timestamp) : std::string("—");
    banner_->setText(glyph_safe(qs("⚠  " + _t("lost_banner", {{"time", time}}))));
  }
  QWidget* banner_box = banner_->parentWidget();
  if (banner_box->isVisibleTo(this) != lost) {
    banner_box->setVisible(lost);
    if (s.last_sample()) _refresh_table(*s.last_sample());
  }
  _refresh_alerts();
}

void MainWindow::_refresh_footer_look() {
  const Footer::Kind kind = session_->footer().kind;
  const bool failing = kind == Footer::Kind::save_error || kind == Footer::Kind::lost;
  const QColor good("#14843a");
  const QColor bad("#d11e1e");
  footer_mark_->setText(glyph_safe(failing ? QStringLiteral("⚠") : QStringLiteral("✓")));
  set_text_color(footer_mark_, failing ? bad : good);
  set_text_color(footer_text_, failing ? bad : palette().color(QPalette::WindowText));
  set_text_color(file_label_, failing ? bad : good);
}

std::string MainWindow::_status_display(const Sample& sample, std::size_t probe) const {
  const std::string_view key = status_catalogue_key(sample.status_at(probe));
  if (!key.empty()) return _t(key);
  return std::string(sample.status_text(probe));
}

void MainWindow::_refresh_table(const Sample& sample) {
  const auto& alarms = session_->settings().alarms;
  // The last real reading of a lost instrument: shown, greyed, with its time.
  const bool lost = session_->instrument_lost();
  const std::string lost_status =
      lost ? _t("not_connected_since", {{"time", format_time(sample.timestamp)}}) : std::string();
  for (int i = 0; i < MAX_PROBES; ++i) {
    QTreeWidgetItem* row = table_->topLevelItem(i);
    if (!row) continue;
    const auto p = static_cast<std::size_t>(i);
    const std::optional<double> t = sample.temperature_at(p);
    const std::string temp_text = sample.valid_at(p) && t
                                      ? QString::number(*t, 'f', 2).toStdString() + " °C"
                                      : std::string("—");
    const AlarmSetting a = p < alarms.size() ? alarms[p] : AlarmSetting{};
    row->setText(0, QStringLiteral("S%1").arg(i + 1));
    row->setText(1, qs(temp_text));
    row->setText(2, qs(alarm_text(a.low_enabled, a.low, session_->settings().language)));
    row->setText(3, qs(alarm_text(a.high_enabled, a.high, session_->settings().language)));
    row->setText(4, qs(lost ? lost_status : _status_display(sample, p)));
    const RowLook look = status_look(sample.status_at(p), sample.status_text(p));
    table_->set_row_tag(row, QString::fromLatin1(lost ? "stale" : look_name(look)));
  }
}

void MainWindow::_refresh_connection_labels() {
  const LoggerSession& s = *session_;
  if (s.instrument_lost()) {
    status_var_.set(_t("lost_state"));
    set_text_color(status_dot_, QColor("#d11e1e"));
    const std::optional<DeviceInfo>& gone = s.lost_device();
    device_var_.set(gone ? gone->model : std::string("—"));
    port_var_.set(gone ? gone->port : std::string("—"));
    fw_var_.set(gone ? gone->firmware : std::string("—"));
  } else if (s.device() && !s.demo_mode()) {
    status_var_.set(_t("connected"));
    set_text_color(status_dot_, QColor("#159447"));
    device_var_.set(s.device()->model);
    port_var_.set(s.device()->port);
    fw_var_.set(s.device()->firmware);
  } else {
    status_var_.set(_t("demo_mode"));
    set_text_color(status_dot_, QColor("#d28b00"));
    device_var_.set(_t("demo"));
    port_var_.set(_t("auto"));
    fw_var_.set("—");
  }
}

void MainWindow::_update_toggle_button() {
  toggle_btn_->setText(
      glyph_safe(qs(_t(session_->logging_active() ? "stop_logging" : "start_logging"))));
}

}  // namespace kaldo
