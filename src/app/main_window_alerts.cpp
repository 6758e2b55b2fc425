// Alarm alerts in the window: the acknowledge button, the sound switch, and
// the window going to the tray and coming back from it.
#include <QBoxLayout>
#include <QCheckBox>
#include <QEvent>
#include <QTimer>

#include "app/alarm_notifier.h"
#include "app/main_window.h"
#include "app/widgets.h"
#include "chart/gui/ui_fonts.h"

namespace kaldo {

void MainWindow::_add_acknowledge_button(QBoxLayout* row, QWidget* title) {
  auto* button = new PaddedButton(QString::fromStdString(_t("acknowledge")), 10, 3);
  button->setObjectName("acknowledge_button");
  button->setFont(ui_font("Segoe UI", 10, QFont::Bold));
  button->setStyleSheet(
      "QPushButton { background: #c62828; color: white; border: 1px solid #8e1414;"
      " border-radius: 3px; }"
      "QPushButton:hover { background: #d83a3a; }"
      "QPushButton:pressed { background: #a51f1f; }");
  connect(button, &QPushButton::clicked, this, [this] { _acknowledge(); });
  button->setVisible(notifier_->unacknowledged());
  acknowledge_btn_ = button;
  // The list below does not move when the button comes and goes.
  title->setMinimumHeight(button->sizeHint().height());
  row->addWidget(acknowledge_btn_);
}

void MainWindow::_add_sound_switch(QBoxLayout* row) {
  sound_box_ = new QCheckBox(QString::fromStdString(_t("alarm_sound")));
  sound_box_->setObjectName("alarm_sound_box");
  sound_box_->setFont(ui_font("Segoe UI", 10));
  sound_box_->setChecked(session_->settings().alarm_sound);
  connect(sound_box_, &QCheckBox::clicked, this, [this](bool on) { _set_alarm_sound(on); });
  row->addWidget(sound_box_);
  row->addSpacing(16);
}

void MainWindow::_refresh_alerts() {
  // Readings still written while closing raise no alert any more.
  if (!notifier_ || closed_) return;
  try {
    notifier_->update(*session_);
  } catch (const std::exception&) {
    // A clock that fails leaves the alerts as they were until the next change.
  }
  if (acknowledge_btn_) acknowledge_btn_->setVisible(notifier_->unacknowledged());
}

void MainWindow::_acknowledge() {
  const std::vector<Alarm> acknowledged = notifier_->acknowledge();
  if (acknowledge_btn_) acknowledge_btn_->hide();
  if (acknowledged.empty() || closed_) return;
  // The event list only: an acknowledgement is no measurement and no alarm change.
  std::string probes;
  bool instrument = false;
  for (const Alarm& alarm : acknowledged) {
    if (alarm.probe == INSTRUMENT_ALERT) {
      instrument = true;
      continue;
    }
    probes += (probes.empty() ? "" : ", ") + AlarmNotifier::probe_name(alarm);
  }
  const LocalTime now = session_->local_now();
  if (instrument) add_entry({now, -1, EntryTag::info, "lost_acknowledged", {}, {}});
  if (!probes.empty())
    add_entry({now, -1, EntryTag::info, "alarms_acknowledged", {{"alarms", probes}}, {}});
}

void MainWindow::_set_alarm_sound(bool on) {
  const std::optional<std::string> failure = session_->change_alarm_sound(on);
  if (failure) _show_save_failure(*failure);
}

void MainWindow::_open_window() {
  if (closed_) return;
  setWindowState(windowState() & ~Qt::WindowMinimized);
  show();
  raise();
  activateWindow();
}

void MainWindow::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  // Minimised with a tray to come back from: out of the taskbar. Logging
  // goes on; the tray menu opens the window again. Hidden once the state
  // change is over, which some window managers need.
  if (event->type() == QEvent::WindowStateChange && isMinimized() && !closed_ && notifier_ &&
      notifier_->has_tray()) {
    QTimer::singleShot(0, this, [this] {
      if (isMinimized() && !closed_) hide();
    });
  }
}

}  // namespace kaldo
