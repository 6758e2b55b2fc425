// Probe statuses against the local thresholds, the probe table, and the
// status changes that reach the event list and the alarm file.
#include <QTreeWidgetItem>

#include "app/main_window.h"
#include "app/widgets.h"
#include "storage/daily_storage.h"

namespace kaldo {

namespace {

AlarmSetting alarm_of(const AppSettings& settings, std::size_t probe) {
  return probe < settings.alarms.size() ? settings.alarms[probe] : AlarmSetting{};
}

// One status change worth recording.
struct Transition {
  const char* text_key;
  const char* tag;
  const char* kind;  // alarm-file event kind
  std::optional<double> threshold;
  const char* description;
};

std::optional<Transition> transition(const std::string& now, const std::string& before,
                                     const AlarmSetting& a) {
  if (now == STATUS_ALARM_HIGH)
    return Transition{"alarm_high_event", "alarm", "ALARM_GORNY", a.high,
                      "Przekroczenie alarmu górnego"};
  if (now == STATUS_ALARM_LOW)
    return Transition{"alarm_low_event", "alarm", "ALARM_DOLNY", a.low,
                      "Przekroczenie alarmu dolnego"};
  if (now == STATUS_MISSING) {
    // A probe that was never seen is not reported as lost.
    if (before == STATUS_OK || before == STATUS_READ_ERROR || before == STATUS_ALARM_HIGH ||
        before == STATUS_ALARM_LOW)
      return Transition{"missing_event", "warn", "BRAK_SONDY", std::nullopt, "Sonda nieobecna"};
    return std::nullopt;
  }
  if (now == STATUS_READ_ERROR)
    return Transition{"read_error_event", "warn", "BLAD_ODCZYTU", std::nullopt,
                      "Sonda obecna, ale odczyt nieważny"};
  if (now == STATUS_OK && before.starts_with("ALARM"))
    return Transition{"alarm_clear", "info", "ALARM_USTAPIL", std::nullopt,
                      "Temperatura wróciła do zakresu"};
  return std::nullopt;
}

}  // namespace

std::vector<std::string> MainWindow::_evaluate_statuses(
    const std::vector<std::optional<double>>& temps, const std::vector<bool>& present,
    const std::vector<bool>& valid) const {
  std::vector<std::string> out;
  out.reserve(MAX_PROBES);
  for (std::size_t i = 0; i < MAX_PROBES; ++i) {
    const std::optional<double> t = i < temps.size() ? temps[i] : std::nullopt;
    const bool p = i < present.size() && present[i];
    const bool v = i < valid.size() && valid[i];
    const double value = t.value_or(0.0);
    const AlarmSetting a = alarm_of(settings, i);
    // Presence first, then validity; a reading on a threshold is an alarm,
    // and the high threshold wins when both are met.
    if (!p)
      out.emplace_back(STATUS_MISSING);
    else if (!v || !t)
      out.emplace_back(STATUS_READ_ERROR);
    else if (a.high_enabled && value >= a.high)
      out.emplace_back(STATUS_ALARM_HIGH);
    else if (a.low_enabled && value <= a.low)
      out.emplace_back(STATUS_ALARM_LOW);
    else
      out.emplace_back(STATUS_OK);
  }
  return out;
}

std::string MainWindow::_status_display(const std::string& status) const {
  if (status == STATUS_MISSING) return _t("missing_probe");
  if (status == STATUS_READ_ERROR) return _t("read_error");
  if (status == STATUS_ALARM_HIGH) return _t("alarm_high");
  if (status == STATUS_ALARM_LOW) return _t("alarm_low");
  if (status == STATUS_OK) return _t("ok");
  return status;
}

void MainWindow::_refresh_table(const Sample& sample) {
  for (int i = 0; i < MAX_PROBES; ++i) {
    QTreeWidgetItem* row = _table_row(i);
    if (!row) continue;
    const std::optional<double> t = sample.temperature_at(i);
    const std::string temp_text = sample.valid_at(i) && t
                                      ? QString::number(*t, 'f', 2).toStdString() + " °C"
                                      : std::string("—");
    const std::string status = sample.status_at(i);
    const char* tag = status.starts_with("ALARM")   ? "alarm"
                      : status == STATUS_MISSING    ? "missing"
                      : status == STATUS_READ_ERROR ? "invalid"
                                                    : "ok";
    const AlarmSetting a = alarm_of(settings, i);
    row->setText(0, QStringLiteral("S%1").arg(i + 1));
    row->setText(1, QString::fromStdString(temp_text));
    row->setText(2, QString::fromStdString(_alarm_text(a.low_enabled, a.low)));
    row->setText(3, QString::fromStdString(_alarm_text(a.high_enabled, a.high)));
    row->setText(4, QString::fromStdString(_status_display(status)));
    table->set_row_tag(row, QString::fromLatin1(tag));
  }
}

void MainWindow::_handle_alarm_transitions(const Sample& sample, bool persist) {
  const std::size_t count = std::min<std::size_t>(sample.alarm_status.size(), MAX_PROBES);
  for (std::size_t i = 0; i < count; ++i) {
    const std::string& now = sample.alarm_status[i];
    if (now == last_alarm_status[i]) continue;
    if (const auto t = transition(now, last_alarm_status[i], alarm_of(settings, i))) {
      _add_event(_t(t->text_key), "S" + std::to_string(i + 1), t->tag);
      // A failed write leaves this probe's previous status as it was, so the
      // change is found again with the next saved sample.
      if (persist)
        storage->write_alarm_event(sample.timestamp, static_cast<int>(i), t->kind,
                                   sample.temperature_at(i), t->threshold, t->description);
    }
    last_alarm_status[i] = now;
  }
}

}  // namespace kaldo
