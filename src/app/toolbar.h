// The toolbar: logging on and off, and the buttons of the thresholds, the
// data folder, a copy of the day's file, past days, the folder itself and
// the About box. Each action is one session command; the dialogs and boxes
// around it go through the window's prompts.
#pragma once

#include <QPointer>
#include <QWidget>
#include <string>
#include <vector>

#include "app/session_bound.h"

class QPushButton;

namespace kaldo {

class AlarmDialog;
class PaddedButton;
class Prompter;

class Toolbar : public QWidget, private SessionBound {
  Q_OBJECT

 public:
  Toolbar(LoggerSession& session, const Prompter& prompter, QWidget* parent = nullptr);

 signals:
  // "History…": past days are chosen and shown elsewhere.
  void history_requested();
  // "Notifications…" in the alarm dialog: the window opens its dialog (it
  // owns the channels).
  void notifications_requested();

 protected:
  void changeEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void state_changed(const SessionState& state) override;
  void retranslate();
  void render_toggle();
  // Where the buttons at their full padding are wider than the row (long
  // words at the minimum window width), they all give up padding alike, so
  // that every text shows whole.
  void fit_width();

  // Starts at once; stops an instrument's recording once the user agrees.
  void toggle_logging();

  void open_alarm_dialog();
  // The alarm dialog's save action; false keeps the dialog open.
  bool save_thresholds(const std::vector<AlarmSetting>& thresholds);
  void choose_folder();
  void save_copy();
  void open_folder();
  void show_about();

  const Prompter& prompter_;
  bool logging_ = true;
  bool demo_ = true;
  std::string language_;
  std::string translated_;  // the language of the fixed texts

  PaddedButton* toggle_;
  struct Action {
    PaddedButton* button;
    const char* key;
  };
  std::vector<Action> actions_;
  int gaps_ = 0;  // the fixed spacing between the buttons
  QPointer<AlarmDialog> alarm_dialog_;
};

}  // namespace kaldo
