#include "app/alarm_notifier.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <QWidget>
#include <algorithm>

#include "app/app_info.h"
#include "app/labels.h"
#include "app/look.h"
#include "i18n/i18n.h"
#include "logger/logger_session.h"

namespace kaldo {

namespace {

class DesktopAlerts : public AlertPlatform {
 public:
  DesktopAlerts() {
    if (QSystemTrayIcon::isSystemTrayAvailable()) tray_ = std::make_unique<QSystemTrayIcon>();
  }

  bool has_tray() const override { return tray_ != nullptr; }

  void show_tray(AlertLevel level, const QString& tooltip) override {
    if (!tray_) return;
    tray_->setIcon(alert_icon(level));
    tray_->setToolTip(tooltip);
    tray_->show();
  }

  void set_tray_menu(QMenu* menu, std::function<void()> on_click) override {
    if (!tray_) return;
    tray_->setContextMenu(menu);
    QObject::connect(
        tray_.get(), &QSystemTrayIcon::activated, tray_.get(),
        [on_click = std::move(on_click)](QSystemTrayIcon::ActivationReason reason) {
          if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
            on_click();
        });
  }

  void hide_tray() override {
    if (tray_) tray_->hide();
  }

  void notify(const QString& title, const QString& body, AlertLevel level) override {
    if (!tray_) return;
    tray_->showMessage(
        title, body,
        level == AlertLevel::red ? QSystemTrayIcon::Critical : QSystemTrayIcon::Warning, 15000);
  }

  void flash(QWidget* window) override { QApplication::alert(window, 0); }

  void beep() override { QApplication::beep(); }

 private:
  std::unique_ptr<QSystemTrayIcon> tray_;
};

QColor level_color(AlertLevel level) {
  switch (level) {
    case AlertLevel::red:
      return QColor(ALARM_RED);
    case AlertLevel::amber:
      return QColor("#e09000");
    case AlertLevel::none:
      break;
  }
  return QColor("#159447");
}

// The catalogue key of an alarm's status, as the probe table shows it.
std::string status_text(const Alarm& alarm, const std::string& language) {
  if (alarm.probe == INSTRUMENT_ALERT) return tr(language, "lost_state");
  if (alarm.probe == RECORDING_ALERT) return tr(language, "not_saving_state");
  return tr(language, status_catalogue_key(alarm.status));
}

std::string celsius(const std::optional<double>& value, const std::string& language) {
  return value ? alarm_text(true, *value, language) : std::string("—");
}

}  // namespace

std::shared_ptr<AlertPlatform> desktop_alerts() { return std::make_shared<DesktopAlerts>(); }

QIcon alert_icon(AlertLevel level) {
  const QColor fill = level_color(level);
  QIcon icon;
  for (const int size : {16, 22, 24, 32, 48, 64}) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = size;
    const qreal edge = std::max(1.0, s / 16.0);
    p.setPen(QPen(fill.darker(150), edge));
    p.setBrush(fill);
    p.drawEllipse(QRectF(edge / 2, edge / 2, s - edge, s - edge));
    QPen mark(Qt::white, s * 0.13, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(mark);
    p.setBrush(Qt::NoBrush);
    if (level == AlertLevel::none) {
      QPainterPath tick;
      tick.moveTo(s * 0.29, s * 0.52);
      tick.lineTo(s * 0.44, s * 0.67);
      tick.lineTo(s * 0.72, s * 0.35);
      p.drawPath(tick);
    } else {
      p.drawLine(QPointF(s * 0.5, s * 0.24), QPointF(s * 0.5, s * 0.56));
      p.drawPoint(QPointF(s * 0.5, s * 0.76));
    }
    p.end();
    icon.addPixmap(pixmap);
  }
  return icon;
}

AlarmNotifier::AlarmNotifier(LoggerSession& session, QWidget* window,
                             std::shared_ptr<AlertPlatform> platform, Actions actions)
    : SessionBound(session), window_(window), platform_(std::move(platform)) {
  menu_ = new QMenu(window);
  menu_->setObjectName("tray_menu");
  open_ = menu_->addAction(QString());
  open_->setObjectName("tray_open");
  acknowledge_ = menu_->addAction(QString());
  acknowledge_->setObjectName("tray_acknowledge");
  acknowledge_->setEnabled(session.alerts().unacknowledged());
  menu_->addSeparator();
  close_ = menu_->addAction(QString());
  close_->setObjectName("tray_close");
  QObject::connect(open_, &QAction::triggered, menu_, [f = actions.open] { f(); });
  QObject::connect(acknowledge_, &QAction::triggered, menu_, [f = actions.acknowledge] { f(); });
  QObject::connect(close_, &QAction::triggered, menu_, [f = actions.close] { f(); });
  platform_->set_tray_menu(menu_, actions.open);
  retranslate(session.settings().language);
}

void AlarmNotifier::retranslate(const std::string& language) {
  language_ = language;
  open_->setText(qs(tr(language, "tray_open")));
  acknowledge_->setText(qs(tr(language, "acknowledge")));
  close_->setText(qs(tr(language, "tray_close")));
}

void AlarmNotifier::state_changed(const SessionState& state) {
  if (closed_ || state.language == language_) return;
  retranslate(state.language);
  show_look();
}

void AlarmNotifier::alerts_changed(const AlertUpdate& update) {
  if (closed_) return;
  // Again with every repeat: a person who looked and went away is reminded.
  if (update.signal && window_) platform_->flash(window_);
  if (update.sound) platform_->beep();
  standing_ = update.standing;
  level_ = update.level;
  updated_ = true;
  if (platform_->has_tray()) {
    for (const Alarm& alarm : update.began) notify(alarm);
  }
  show_look();
  acknowledge_->setEnabled(update.unacknowledged);
}

void AlarmNotifier::alarms_acknowledged(const std::vector<Alarm>&) {
  acknowledge_->setEnabled(false);
}

void AlarmNotifier::show_look() {
  if (!updated_ || closed_ || !platform_->has_tray()) return;
  std::pair<AlertLevel, QString> look{level_, tooltip()};
  if (shown_ == look) return;
  platform_->show_tray(look.first, look.second);
  shown_ = std::move(look);
}

void AlarmNotifier::close() {
  closed_ = true;
  platform_->hide_tray();
  shown_.reset();
}

QString AlarmNotifier::tooltip() const {
  // One line per kind of alarm, so that eight probes in alarm still fit
  // the short tooltips of some trays.
  std::vector<std::pair<std::string, std::string>> lines;  // status text, probes
  for (const Alarm& alarm : standing_) {
    std::string status = status_text(alarm, language_);
    if (alarm.cleared) status += " (" + tr(language_, "ack_cleared") + ")";
    const auto line =
        std::find_if(lines.begin(), lines.end(), [&](const auto& l) { return l.first == status; });
    // The instrument and the record are one of a kind: no name after them.
    const std::string name =
        alarm.probe < 0 ? "" : probe_label(session_.settings().alarms, alarm.probe);
    if (line == lines.end())
      lines.emplace_back(status, name);
    else
      line->second += ", " + name;
  }
  std::string text = APP_NAME;
  if (lines.empty()) text += "\n" + tr(language_, "tray_no_alarms");
  for (const auto& [status, probes] : lines)
    text += "\n" + status + (probes.empty() ? "" : ": " + probes);
  return qs(text);
}

void AlarmNotifier::notify(const Alarm& alarm) {
  if (alarm.probe == INSTRUMENT_ALERT) {
    platform_->notify(qs(tr(language_, "lost_state")), qs(tr(language_, "lost_footer")),
                      alert_level(alarm));
    return;
  }
  if (alarm.probe == RECORDING_ALERT) {
    const char* body = alarm.not_saving == NotSaving::stopped       ? "not_saving_stopped_body"
                       : alarm.not_saving == NotSaving::folder_held ? "not_saving_held_body"
                                                                    : "not_saving_error_body";
    platform_->notify(qs(tr(language_, "not_saving_state")), qs(tr(language_, body)),
                      alert_level(alarm));
    return;
  }
  const std::string title =
      probe_label(session_.settings().alarms, alarm.probe) + ": " + status_text(alarm, language_);
  std::string body;
  switch (alarm.status) {
    case ProbeStatus::alarm_high:
    case ProbeStatus::alarm_low:
      body = tr(language_,
                alarm.status == ProbeStatus::alarm_high ? "alert_high_body" : "alert_low_body",
                {{"reading", celsius(alarm.reading, language_)},
                 {"threshold", celsius(alarm.threshold, language_)}});
      break;
    case ProbeStatus::missing:
      body = tr(language_, "missing_event");
      break;
    default:
      body = tr(language_, "read_error_event");
      break;
  }
  platform_->notify(qs(title), qs(body), alert_level(alarm));
}

}  // namespace kaldo
