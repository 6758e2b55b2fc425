// The modal editor of the eight probes' local alarm thresholds. Nothing here
// reaches the instrument; the new thresholds go to the save action only when
// every row passes its checks.
#pragma once

#include <QDialog>
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/prompts.h"
#include "model/alarm_setting.h"
#include "model/probe_readings.h"

class QCheckBox;
class QHBoxLayout;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace kaldo {

class AlarmDialog : public QDialog {
  Q_OBJECT

 public:
  // Called with the eight new thresholds; true lets the dialog close.
  using SaveAction = std::function<bool(const std::vector<AlarmSetting>&)>;

  struct Row {
    QLineEdit* name = nullptr;
    QCheckBox* in_use = nullptr;
    QCheckBox* low_enabled = nullptr;
    QLineEdit* low = nullptr;
    QCheckBox* high_enabled = nullptr;
    QLineEdit* high = nullptr;
    QSpinBox* delay = nullptr;  // minutes
    QLineEdit* hysteresis = nullptr;
  };

  // `alarms` shorter than eight counts as the defaults for the rest. Boxes
  // go through `message_box` (the platform's when empty).
  AlarmDialog(QWidget* owner, const std::vector<AlarmSetting>& alarms, SaveAction on_save,
              std::string_view language, MessageBoxFn message_box = {});

  // The text as a number: white space around it ignored, "," read as ".",
  // an optional sign and exponent. Throws std::invalid_argument naming the
  // text when it is not such a number.
  static double parse_float(const std::string& text);

  // The save button: checks every row, then saves and closes, or shows the
  // first error, naming the probe and the field, with that field focused,
  // and stays open.
  void save();

  // A "Notifications…" button at the left of the buttons: where these
  // alarms are sent when nobody is at the computer.
  void add_notifications_button(std::function<void()> open);

  const std::string language;
  SaveAction on_save;
  std::array<Row, MAX_PROBES> rows;
  QPushButton* save_button = nullptr;
  QPushButton* cancel_button = nullptr;
  QPushButton* notifications_button = nullptr;

 private:
  std::string t(std::string_view key) const;
  // "S3, low threshold: <problem>" for the probe's low, high or hysteresis
  // field; "S3, name: <problem>" for its name.
  std::string field_error(int probe, const QLineEdit* field, const std::string& problem) const;
  // The field's number; nothing, with `error` naming probe and field, when
  // the field holds no number.
  std::optional<double> read_field(int probe, QLineEdit* field, std::string& error) const;

  MessageBoxFn message_box_;
  QHBoxLayout* buttons_ = nullptr;
};

}  // namespace kaldo
