// The status row: the connection's state with its coloured dot, the
// instrument's model, port and firmware, and the language list.
#pragma once

#include <QWidget>
#include <optional>
#include <string>
#include <vector>

#include "app/session_bound.h"

class QComboBox;
class QLabel;

namespace kaldo {

class ConnectionBar : public QWidget, private SessionBound {
  Q_OBJECT

 public:
  explicit ConnectionBar(LoggerSession& session, QWidget* parent = nullptr);

 signals:
  // The user chose a language from the list (one of LANGUAGES).
  void language_chosen(const QString& language);

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void state_changed(const SessionState& state) override;
  void retranslate();
  void render();

  Connection connection_ = Connection::demo;
  std::optional<DeviceInfo> device_;
  std::string language_;
  std::string translated_;  // the language of the fixed texts

  QLabel* dot_;
  QLabel* status_;
  QLabel* device_text_;
  QLabel* port_text_;
  QLabel* fw_text_;
  QComboBox* languages_;
  struct Caption {
    QLabel* label;
    const char* key;
  };
  std::vector<Caption> captions_;
};

}  // namespace kaldo
