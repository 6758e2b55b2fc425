#include "app/notify_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>
#include <memory>
#include <thread>

#include "app/labels.h"

namespace kaldo {

namespace {

QString join(const std::vector<std::string>& list) {
  QStringList out;
  for (const std::string& s : list) out << qs(s);
  return out.join(", ");
}

std::string text_of(const QLineEdit* e) { return e->text().trimmed().toStdString(); }

const char* fault_key(NotifyFault f) {
  switch (f) {
    case NotifyFault::host:
      return "notify_fault_host";
    case NotifyFault::port:
      return "notify_fault_port";
    case NotifyFault::sender:
      return "notify_fault_sender";
    case NotifyFault::recipients:
      return "notify_fault_recipients";
    case NotifyFault::escalation:
      return "notify_fault_escalation";
    case NotifyFault::webhook:
      return "notify_fault_webhook";
    case NotifyFault::minutes:
      return "notify_fault_minutes";
    case NotifyFault::hour:
      return "notify_fault_hour";
    case NotifyFault::none:
      break;
  }
  return "";
}

QSpinBox* spin(int low, int high, int value) {
  auto* s = new QSpinBox;
  s->setRange(low, high);
  s->setValue(value);
  return s;
}

}  // namespace

NotifyDialog::NotifyDialog(QWidget* owner, const AppSettings& settings, Hooks hooks)
    : QDialog(owner), settings_(settings), hooks_(std::move(hooks)), language_(settings.language) {
  setWindowTitle(t("notify_title"));
  setModal(true);
  const NotifySettings& n = settings.notify;
  auto* column = new QVBoxLayout(this);

  auto* place = new QFormLayout;
  site_ = new QLineEdit(qs(settings.site_name));
  site_->setObjectName("notify_site");
  place->addRow(t("notify_site"), site_);
  place->addRow(new QLabel(t("notify_host", {{"host", hooks_.host}})));
  column->addLayout(place);

  auto* mail = new QGroupBox(t("notify_mail_group"));
  auto* mail_form = new QFormLayout(mail);
  mail_on_ = new QCheckBox(t("notify_mail_enabled"));
  mail_on_->setObjectName("notify_mail_enabled");
  mail_on_->setChecked(n.mail_enabled);
  mail_form->addRow(mail_on_);
  host_ = new QLineEdit(qs(n.smtp_host));
  host_->setObjectName("notify_server");
  port_ = spin(1, 65535, n.smtp_port);
  port_->setObjectName("notify_port");
  auto* server_row = new QHBoxLayout;
  server_row->addWidget(host_, 1);
  server_row->addWidget(new QLabel(t("notify_port")));
  server_row->addWidget(port_);
  mail_form->addRow(t("notify_server"), server_row);
  security_ = new QComboBox;
  security_->setObjectName("notify_security");
  security_->addItem(t("notify_starttls"));
  security_->addItem(t("notify_tls"));
  security_->setCurrentIndex(n.security == MailSecurity::tls ? 1 : 0);
  // The usual port follows the choice unless someone typed another.
  connect(security_, &QComboBox::currentIndexChanged, this, [this](int i) {
    if (port_->value() == 587 || port_->value() == 465) port_->setValue(i == 1 ? 465 : 587);
  });
  mail_form->addRow(t("notify_security"), security_);
  user_ = new QLineEdit(qs(n.smtp_user));
  user_->setObjectName("notify_user");
  mail_form->addRow(t("notify_user"), user_);
  password_ = new QLineEdit;
  password_->setObjectName("notify_password");
  password_->setEchoMode(QLineEdit::Password);
  if (hooks_.kept_password && hooks_.kept_password(n)) {
    password_->setPlaceholderText(t("notify_password_kept"));
  }
  mail_form->addRow(t("notify_password"), password_);
  const char* store_key = hooks_.store == CredentialStore::Kind::windows ? "notify_store_windows"
                          : hooks_.store == CredentialStore::Kind::secret_service
                              ? "notify_store_secret_service"
                          : hooks_.store == CredentialStore::Kind::file ? "notify_store_file"
                                                                        : "notify_store_memory";
  auto* store_note = new QLabel(t(store_key, {{"path", hooks_.store_path}}));
  store_note->setObjectName("notify_store_note");
  store_note->setWordWrap(true);
  mail_form->addRow(store_note);
  sender_ = new QLineEdit(qs(n.sender));
  sender_->setObjectName("notify_sender");
  mail_form->addRow(t("notify_sender"), sender_);
  recipients_ = new QLineEdit(join(n.recipients));
  recipients_->setObjectName("notify_recipients");
  recipients_->setPlaceholderText(t("notify_addresses_hint"));
  mail_form->addRow(t("notify_recipients"), recipients_);
  escalation_ = new QLineEdit(join(n.escalation));
  escalation_->setObjectName("notify_escalation");
  escalation_->setPlaceholderText(t("notify_addresses_hint"));
  mail_form->addRow(t("notify_escalation"), escalation_);
  column->addWidget(mail);

  auto* hook = new QGroupBox(t("notify_webhook_group"));
  auto* hook_form = new QFormLayout(hook);
  webhook_on_ = new QCheckBox(t("notify_webhook_enabled"));
  webhook_on_->setObjectName("notify_webhook_enabled");
  webhook_on_->setChecked(n.webhook_enabled);
  hook_form->addRow(webhook_on_);
  webhook_url_ = new QLineEdit(qs(n.webhook_url));
  webhook_url_->setObjectName("notify_webhook_url");
  hook_form->addRow(t("notify_webhook_url"), webhook_url_);
  column->addWidget(hook);

  auto* timing = new QGroupBox(t("notify_timing_group"));
  auto* timing_form = new QFormLayout(timing);
  repeat_ = spin(NotifySettings::MIN_MINUTES, NotifySettings::MAX_MINUTES, n.repeat_minutes);
  repeat_->setObjectName("notify_repeat");
  timing_form->addRow(t("notify_repeat"), repeat_);
  escalate_ = spin(NotifySettings::MIN_MINUTES, NotifySettings::MAX_MINUTES, n.escalate_minutes);
  escalate_->setObjectName("notify_escalate");
  timing_form->addRow(t("notify_escalate"), escalate_);
  daily_on_ = new QCheckBox(t("notify_daily"));
  daily_on_->setObjectName("notify_daily");
  daily_on_->setChecked(n.daily_enabled);
  daily_hour_ = spin(0, 23, n.daily_hour);
  daily_hour_->setObjectName("notify_daily_hour");
  auto* daily_row = new QHBoxLayout;
  daily_row->addWidget(daily_on_);
  daily_row->addWidget(daily_hour_);
  daily_row->addStretch(1);
  timing_form->addRow(daily_row);
  ca_file_ = new QLineEdit(qs(n.ca_file));
  ca_file_->setObjectName("notify_ca_file");
  auto* browse = new QPushButton(t("notify_browse"));
  connect(browse, &QPushButton::clicked, this, [this] {
    const QString f = QFileDialog::getOpenFileName(this, t("notify_ca_file"), ca_file_->text());
    if (!f.isEmpty()) ca_file_->setText(f);
  });
  auto* ca_row = new QHBoxLayout;
  ca_row->addWidget(ca_file_, 1);
  ca_row->addWidget(browse);
  timing_form->addRow(t("notify_ca_file"), ca_row);
  column->addWidget(timing);

  auto* test_row = new QHBoxLayout;
  test_ = new QPushButton(t("notify_test"));
  test_->setObjectName("notify_test");
  connect(test_, &QPushButton::clicked, this, &NotifyDialog::send_test);
  test_row->addWidget(test_);
  result_ = new QLabel;
  result_->setObjectName("notify_result");
  result_->setWordWrap(true);
  result_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  test_row->addWidget(result_, 1);
  column->addLayout(test_row);
  status_ = new QLabel;
  status_->setObjectName("notify_status");
  status_->setWordWrap(true);
  column->addWidget(status_);
  refresh_status();
  // What waits and the latest reply, as the sender's thread goes on.
  auto* timer = new QTimer(this);
  connect(timer, &QTimer::timeout, this, &NotifyDialog::refresh_status);
  timer->start(1000);

  auto* buttons = new QDialogButtonBox;
  buttons->addButton(t("ok"), QDialogButtonBox::AcceptRole)->setObjectName("notify_ok");
  buttons->addButton(t("cancel"), QDialogButtonBox::RejectRole);
  connect(buttons, &QDialogButtonBox::accepted, this, &NotifyDialog::save);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  column->addWidget(buttons);
  setMinimumWidth(620);
}

NotifyDialog::~NotifyDialog() = default;

QString NotifyDialog::t(const char* key, const TrArgs& args) const {
  return qtr(language_, key, args);
}

AppSettings NotifyDialog::form_settings() const {
  AppSettings s = settings_;
  s.site_name = text_of(site_);
  NotifySettings& n = s.notify;
  n.mail_enabled = mail_on_->isChecked();
  n.smtp_host = text_of(host_);
  n.smtp_port = port_->value();
  n.security = security_->currentIndex() == 1 ? MailSecurity::tls : MailSecurity::starttls;
  n.smtp_user = text_of(user_);
  n.sender = text_of(sender_);
  n.recipients = split_addresses(recipients_->text().toStdString());
  n.escalation = split_addresses(escalation_->text().toStdString());
  n.webhook_enabled = webhook_on_->isChecked();
  n.webhook_url = text_of(webhook_url_);
  n.repeat_minutes = repeat_->value();
  n.escalate_minutes = escalate_->value();
  n.daily_enabled = daily_on_->isChecked();
  n.daily_hour = daily_hour_->value();
  n.ca_file = text_of(ca_file_);
  return s;
}

void NotifyDialog::show_result(const QString& text, bool ok) {
  result_->setText(text);
  result_->setStyleSheet(ok ? "color: #147a3d;" : "color: #b3261e;");
}

bool NotifyDialog::check_form() {
  const NotifyFault fault = notify_fault(form_settings().notify);
  if (fault == NotifyFault::none) return true;
  show_result(t(fault_key(fault)), false);
  return false;
}

void NotifyDialog::refresh_status() {
  if (!hooks_.status) return;
  const OutboxSender::Status s = hooks_.status();
  QString text = t("notify_waiting", {{"count", std::to_string(s.waiting)}});
  if (s.mail_held) text += "\n" + t("notify_held");
  if (!s.last_error.empty()) text += "\n" + t("notify_last_failure", {{"reply", s.last_error}});
  status_->setText(text);
}

void NotifyDialog::send_test() {
  if (testing_ || !hooks_.send_test || !check_form()) return;
  const AppSettings s = form_settings();
  std::string password = password_->text().toStdString();
  if (password.empty() && hooks_.kept_password)
    password = hooks_.kept_password(s.notify).value_or("");
  std::vector<Channel> channels;
  if (s.notify.mail_enabled) channels.push_back(Channel::mail);
  if (s.notify.webhook_enabled) channels.push_back(Channel::webhook);
  if (channels.empty()) return;
  testing_ = true;
  test_->setEnabled(false);
  show_result(t("notify_test_sending"), true);
  QPointer<NotifyDialog> self(this);
  auto send = hooks_.send_test;
  // The window stays responsive; the answer comes back on its thread.
  std::thread([self, send, s, password, channels, language = language_] {
    QString text;
    bool all_ok = true;
    for (const Channel c : channels) {
      const SendResult r = send(s, password, c);
      const bool ok = r.kind == SendResult::Kind::sent;
      all_ok = all_ok && ok;
      const std::string channel = c == Channel::mail ? "e-mail" : "webhook";
      if (!text.isEmpty()) text += "\n";
      text += qtr(language, ok ? "notify_test_sent" : "notify_test_failed",
                  {{"channel", channel}, {"reply", r.reply}});
    }
    QMetaObject::invokeMethod(
        qApp,
        [self, text, all_ok] {
          if (!self) return;
          self->testing_ = false;
          self->test_->setEnabled(true);
          self->show_result(text, all_ok);
          self->refresh_status();
        },
        Qt::QueuedConnection);
  }).detach();
}

void NotifyDialog::save() {
  if (!check_form()) return;
  const std::string typed = password_->text().toStdString();
  const std::optional<std::string> password =
      typed.empty() ? std::nullopt : std::optional<std::string>(typed);
  if (hooks_.save) {
    if (const auto error = hooks_.save(form_settings(), password)) {
      show_result(t("notify_save_failed", {{"error", *error}}), false);
      return;
    }
  }
  accept();
}

}  // namespace kaldo
