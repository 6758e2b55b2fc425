// The red banner above the live panes while a found instrument is lost, with
// the time of its last real reading. Hidden otherwise.
#pragma once

#include <QWidget>
#include <optional>
#include <string>

#include "app/session_bound.h"

class QLabel;

namespace kaldo {

class LostBanner : public QWidget, private SessionBound {
 public:
  explicit LostBanner(LoggerSession& session, QWidget* parent = nullptr);

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void state_changed(const SessionState& state) override;
  void render();

  bool lost_ = false;
  std::optional<LocalTime> since_;
  std::string language_;
  QLabel* text_;
};

}  // namespace kaldo
