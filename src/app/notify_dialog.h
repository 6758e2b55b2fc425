// "Notifications…": where alarms go when nobody is at the computer — the
// mail server, its login and two lists of recipients, a webhook, the repeat
// and escalation minutes, the daily message and an extra CA file — with a
// "Send test message" button that says what the server answered. The
// password is typed here and goes to the credential store only; it is
// never shown again. Sending and saving go through the hooks, so the
// dialog runs in tests without a network or a store.
#pragma once

#include <QDialog>
#include <QPointer>
#include <functional>
#include <optional>
#include <string>

#include "i18n/i18n.h"
#include "notify/outbox_sender.h"
#include "notify/transport.h"
#include "secrets/credential_store.h"
#include "settings/settings.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace kaldo {

class NotifyDialog : public QDialog {
  Q_OBJECT

 public:
  struct Hooks {
    // Blocking; run on a thread of the dialog's own.
    std::function<SendResult(const AppSettings&, const std::string& password, Channel)> send_test;
    // Keeps the settings (and the password when one was typed); the error
    // text, or nothing when all went well.
    std::function<std::optional<std::string>(const AppSettings&,
                                             const std::optional<std::string>& password)>
        save;
    // The password kept for these settings, if any (for a test without typing it).
    std::function<std::optional<std::string>(const NotifySettings&)> kept_password;
    std::function<OutboxSender::Status()> status;
    CredentialStore::Kind store = CredentialStore::Kind::memory;
    std::string store_path;  // with the file store
    std::string host;
  };

  NotifyDialog(QWidget* owner, const AppSettings& settings, Hooks hooks);
  ~NotifyDialog() override;

  // The settings as the form holds them now.
  AppSettings form_settings() const;
  // The form's first fault, said in the status line; true when there is none.
  bool check_form();
  void send_test();
  void save();

 private:
  QString t(const char* key, const TrArgs& args = {}) const;
  void show_result(const QString& text, bool ok);
  void refresh_status();

  AppSettings settings_;
  Hooks hooks_;
  std::string language_;
  bool testing_ = false;

  QLineEdit* site_ = nullptr;
  QCheckBox* mail_on_ = nullptr;
  QLineEdit* host_ = nullptr;
  QSpinBox* port_ = nullptr;
  QComboBox* security_ = nullptr;
  QLineEdit* user_ = nullptr;
  QLineEdit* password_ = nullptr;
  QLineEdit* sender_ = nullptr;
  QLineEdit* recipients_ = nullptr;
  QLineEdit* escalation_ = nullptr;
  QCheckBox* webhook_on_ = nullptr;
  QLineEdit* webhook_url_ = nullptr;
  QSpinBox* repeat_ = nullptr;
  QSpinBox* escalate_ = nullptr;
  QCheckBox* daily_on_ = nullptr;
  QSpinBox* daily_hour_ = nullptr;
  QLineEdit* ca_file_ = nullptr;
  QPushButton* test_ = nullptr;
  QLabel* result_ = nullptr;
  QLabel* status_ = nullptr;
};

}  // namespace kaldo
