// The logging row: the data folder, the save interval, the logging clock,
// the countdown to the next save and the day's measurements.
#pragma once

#include <QWidget>
#include <string>
#include <vector>

#include "app/session_bound.h"

class QComboBox;
class QLabel;

namespace kaldo {

class Prompter;

class InfoBar : public QWidget, private SessionBound {
 public:
  InfoBar(LoggerSession& session, const Prompter& prompter, QWidget* parent = nullptr);

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void state_changed(const SessionState& state) override;
  void retranslate();
  void render();
  void choose_interval();

  const Prompter& prompter_;
  SessionState state_;
  std::string translated_;  // the language of the fixed texts

  QLabel* path_;
  QComboBox* intervals_;
  QLabel* elapsed_;
  QLabel* next_save_;
  QLabel* measurements_;
  struct Caption {
    QLabel* label;
    const char* key;
    const char* suffix;
  };
  std::vector<Caption> captions_;
};

}  // namespace kaldo
