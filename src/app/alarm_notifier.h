// Alarms that reach a person who is not looking at the window: the taskbar
// entry flashes, a tray icon shows the worst standing alarm and announces
// each new one, and a signal sounds every ten seconds until someone
// acknowledges. The rules are AlarmAlerts' (src/logger); this is their
// desktop side.
#pragma once

#include <QIcon>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "logger/alarm_alerts.h"

class QAction;
class QMenu;
class QWidget;

namespace kaldo {

class LoggerSession;

// The desktop's means of alerting, replaceable so that tests record them.
class AlertPlatform {
 public:
  virtual ~AlertPlatform() = default;
  // False where the desktop has no tray (offscreen, a desktop without one):
  // then there is no icon, no menu and no notification, and nothing fails.
  virtual bool has_tray() const = 0;
  // Shows the tray icon with this look and tooltip.
  virtual void show_tray(AlertLevel level, const QString& tooltip) = 0;
  // The icon's menu (kept by the caller), and what a click on the icon does.
  virtual void set_tray_menu(QMenu* menu, std::function<void()> on_click) = 0;
  virtual void hide_tray() = 0;
  // A notification from the tray icon.
  virtual void notify(const QString& title, const QString& body, AlertLevel level) = 0;
  // Flashes the window's taskbar entry until the window is activated.
  virtual void flash(QWidget* window) = 0;
  virtual void beep() = 0;
};

// The tray icon when the desktop has one, QApplication::alert and
// QApplication::beep.
std::shared_ptr<AlertPlatform> desktop_alerts();

// The tray icon of a level: a green, amber or red disc with a white tick or
// exclamation mark, drawn at the usual tray sizes.
QIcon alert_icon(AlertLevel level);

class AlarmNotifier {
 public:
  struct Actions {
    std::function<void()> open;         // bring the window back
    std::function<void()> acknowledge;  // the window's acknowledgement
    std::function<void()> close;        // close the program
  };

  // The tray menu is a child of `window`.
  AlarmNotifier(QWidget* window, std::shared_ptr<AlertPlatform> platform, Actions actions);
  ~AlarmNotifier();
  AlarmNotifier(const AlarmNotifier&) = delete;
  AlarmNotifier& operator=(const AlarmNotifier&) = delete;

  // The session after a change (or a clock tick): announces what began,
  // sounds the signal when due, keeps the tray icon and menu current.
  void update(const LoggerSession& session);
  // Acknowledges the standing alarms; returns those that were waiting.
  std::vector<Alarm> acknowledge();
  bool unacknowledged() const { return alerts_.unacknowledged(); }
  bool has_tray() const { return platform_->has_tray(); }
  // The program closes: the tray icon goes.
  void close();

  // "S2", for the event list.
  static std::string probe_name(const Alarm& alarm);

 private:
  void retranslate(const std::string& language);
  QString tooltip() const;
  void notify(const Alarm& alarm);

  QPointer<QWidget> window_;
  std::shared_ptr<AlertPlatform> platform_;
  AlarmAlerts alerts_;
  std::string language_;
  QMenu* menu_ = nullptr;
  QAction* open_ = nullptr;
  QAction* acknowledge_ = nullptr;
  QAction* close_ = nullptr;
  // What the tray shows, so that it is sent again only when it changes.
  std::optional<std::pair<AlertLevel, QString>> shown_;
};

}  // namespace kaldo
