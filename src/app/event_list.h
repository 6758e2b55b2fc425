// The event list: the session's entries, newest first, under a title row
// whose acknowledge button shows while an alarm waits for a person.
#pragma once

#include <QWidget>
#include <functional>
#include <string>

#include "app/session_bound.h"

class QLabel;
class QTreeWidgetItem;

namespace kaldo {

class PaddedButton;
class RowTable;

class EventList : public QWidget, private SessionBound {
 public:
  // `on_acknowledge`: the acknowledge button was pressed.
  EventList(LoggerSession& session, int row_height, std::function<void()> on_acknowledge,
            QWidget* parent = nullptr);
  RowTable* table() const { return list_; }

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void state_changed(const SessionState& state) override;
  void entry_added(const LogEntry& entry) override;
  void entry_repeated(const LogEntry& entry) override;
  void alerts_changed(const AlertUpdate& update) override;
  void alarms_acknowledged(const std::vector<Alarm>& alarms) override;
  void retranslate();
  // A row for the entry, in the language shown.
  QTreeWidgetItem* item(const LogEntry& entry) const;

  std::string language_;
  std::string translated_;  // the language of the title, headings and rows
  QLabel* title_;
  PaddedButton* acknowledge_;
  RowTable* list_;
};

}  // namespace kaldo
