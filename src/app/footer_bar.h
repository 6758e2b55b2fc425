// The footer: whether saving works (a tick or a warning sign and the text),
// the current file, the alarm sound switch and the version.
#pragma once

#include <QWidget>
#include <string>

#include "app/session_bound.h"

class QCheckBox;
class QLabel;

namespace kaldo {

class Prompter;

class FooterBar : public QWidget, private SessionBound {
 public:
  FooterBar(LoggerSession& session, const Prompter& prompter, QWidget* parent = nullptr);

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void state_changed(const SessionState& state) override;
  void retranslate();
  void render();
  void set_sound(bool on);
  // Start at login, minimised to the tray: the system's own entry is the
  // setting, so a switch-off in Task Manager or the desktop shows here.
  void set_autostart(bool on);

  const Prompter& prompter_;
  Footer footer_;
  CurrentFile file_;
  bool sound_ = true;
  std::string language_;
  std::string translated_;  // the language of the fixed texts

  QLabel* mark_;
  QLabel* text_;
  QLabel* file_caption_;
  QLabel* file_label_;
  QCheckBox* sound_box_;
  QCheckBox* autostart_box_;
};

}  // namespace kaldo
