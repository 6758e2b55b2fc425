// The central-collection settings: the broker, TLS, the login, the topic
// names and Home Assistant's discovery, with a "Test connection" button.
// The password goes to the system's credential store, never to the
// settings file; the field stays empty and an empty field keeps the stored
// one.
#pragma once

#include <QDialog>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "settings/mqtt_settings.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace kaldo {

struct MqttChoice {
  MqttSettings mqtt;
  std::string site_name;
  std::optional<std::string> new_password;  // typed in; nothing: keep the stored one
};

class MqttDialog : public QDialog {
  Q_OBJECT

 public:
  // Saves the choice; an error text keeps the dialog open and is shown.
  using SaveAction = std::function<std::optional<std::string>(const MqttChoice&)>;
  // One connection with the choice (off the window's thread); nothing on
  // success, else the reason.
  using TestAction = std::function<std::optional<std::string>(const MqttChoice&)>;

  MqttDialog(QWidget* owner, const MqttSettings& mqtt, const std::string& site_name,
             std::string_view language, bool password_store, SaveAction on_save,
             TestAction on_test);
  ~MqttDialog() override;

  // The fields as a choice, or nothing with the first fault shown and its
  // field focused.
  std::optional<MqttChoice> checked_choice();
  void save();
  // Runs the test on a thread of its own; the outcome shows in the dialog.
  void test();

  const std::string language;
  QCheckBox* enabled = nullptr;
  QLineEdit* host = nullptr;
  QSpinBox* port = nullptr;
  QCheckBox* tls = nullptr;
  QLineEdit* ca_file = nullptr;
  QLineEdit* client_cert = nullptr;
  QLineEdit* client_key = nullptr;
  QLineEdit* user = nullptr;
  QLineEdit* password = nullptr;
  QLineEdit* prefix = nullptr;
  QLineEdit* site = nullptr;
  QLineEdit* logger = nullptr;
  QComboBox* protocol = nullptr;
  QCheckBox* discovery = nullptr;
  QPushButton* test_button = nullptr;
  QPushButton* save_button = nullptr;
  QPushButton* cancel_button = nullptr;
  QLabel* outcome = nullptr;  // the test's outcome or the first fault

 private:
  std::string t(std::string_view key) const;
  void show_result(const std::string& text, bool good);

  SaveAction on_save_;
  TestAction on_test_;
  struct TestRun;
  std::shared_ptr<TestRun> running_;
};

}  // namespace kaldo
