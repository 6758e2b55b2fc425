// Alarms that reach a person who is not looking at the window: the taskbar
// entry flashes, a tray icon shows the worst standing alarm and announces
// each new one, and the signal sounds. When to alert, repeat and stop is the
// session's (src/logger); this is only the desktop side of what it pushes.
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

#include "app/session_bound.h"
#include "logger/alarm_alerts.h"

class QAction;
class QMenu;
class QWidget;

namespace kaldo {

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

class AlarmNotifier : private SessionBound {
 public:
  struct Actions {
    std::function<void()> open;         // bring the window back
    std::function<void()> acknowledge;  // acknowledge the standing alarms
    std::function<void()> close;        // close the program
  };

  // Told by `session` from now until destroyed; the tray menu is a child of
  // `window`.
  AlarmNotifier(LoggerSession& session, QWidget* window, std::shared_ptr<AlertPlatform> platform,
                Actions actions);

  bool has_tray() const { return platform_->has_tray(); }
  // The program closes: the tray icon goes, and nothing shows any more.
  void close();

 private:
  void state_changed(const SessionState& state) override;
  void alerts_changed(const AlertUpdate& update) override;
  void alarms_acknowledged(const std::vector<Alarm>& alarms) override;
  void retranslate(const std::string& language);
  // The tray's icon and tooltip, sent again only when they change.
  void show_look();
  QString tooltip() const;
  void notify(const Alarm& alarm);

  QPointer<QWidget> window_;
  std::shared_ptr<AlertPlatform> platform_;
  std::string language_;
  // What stands, as the latest update said.
  std::vector<Alarm> standing_;
  AlertLevel level_ = AlertLevel::none;
  bool updated_ = false;  // an update has come: the tray shows
  bool closed_ = false;
  QMenu* menu_ = nullptr;
  QAction* open_ = nullptr;
  QAction* acknowledge_ = nullptr;
  QAction* close_ = nullptr;
  // What the tray shows.
  std::optional<std::pair<AlertLevel, QString>> shown_;
};

}  // namespace kaldo
