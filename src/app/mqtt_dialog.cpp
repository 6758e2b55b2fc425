#include "app/mqtt_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <thread>

#include "app/labels.h"
#include "i18n/i18n.h"

namespace kaldo {

// A test that outlives the dialog finishes on its own thread and is
// forgotten; the dialog only takes the answer while it is open.
struct MqttDialog::TestRun {
  std::thread thread;
};

namespace {

QLineEdit* text_field(const std::string& value, const char* name) {
  auto* field = new QLineEdit(qs(value));
  field->setObjectName(QString::fromLatin1(name));
  field->setMinimumWidth(320);
  return field;
}

std::string text_of(const QLineEdit* field) { return field->text().trimmed().toStdString(); }

}  // namespace

MqttDialog::MqttDialog(QWidget* owner, const MqttSettings& m, const std::string& site_name,
                       std::string_view lang, bool password_store, SaveAction on_save,
                       TestAction on_test)
    : QDialog(owner), language(lang), on_save_(std::move(on_save)), on_test_(std::move(on_test)) {
  setObjectName("mqtt_dialog");
  setWindowTitle(qs(t("mqtt_title")));
  setModal(true);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(18, 16, 18, 14);

  enabled = new QCheckBox(qs(t("mqtt_enabled")));
  enabled->setObjectName("mqtt_enabled");
  enabled->setChecked(m.enabled);
  column->addWidget(enabled);
  column->addSpacing(8);

  auto* form = new QFormLayout;
  form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
  host = text_field(m.host, "mqtt_host");
  port = new QSpinBox;
  port->setObjectName("mqtt_port");
  port->setRange(1, 65535);
  port->setValue(m.port);
  auto* host_row = new QHBoxLayout;
  host_row->addWidget(host, 1);
  host_row->addSpacing(10);
  host_row->addWidget(new QLabel(qs(t("mqtt_port"))));
  host_row->addWidget(port);
  form->addRow(qs(t("mqtt_host")), host_row);

  tls = new QCheckBox(qs(t("mqtt_tls")));
  tls->setObjectName("mqtt_tls");
  tls->setChecked(m.tls);
  form->addRow(QString(), tls);
  const auto file_row = [&](QLineEdit* field) {
    auto* row = new QHBoxLayout;
    row->addWidget(field, 1);
    auto* browse = new QPushButton(qs(t("mqtt_browse")));
    connect(browse, &QPushButton::clicked, this, [this, field] {
      const QString chosen = QFileDialog::getOpenFileName(this, QString(), field->text());
      if (!chosen.isEmpty()) field->setText(chosen);
    });
    row->addWidget(browse);
    return row;
  };
  ca_file = text_field(m.ca_file, "mqtt_ca_file");
  form->addRow(qs(t("mqtt_ca_file")), file_row(ca_file));
  client_cert = text_field(m.client_cert, "mqtt_client_cert");
  form->addRow(qs(t("mqtt_client_cert")), file_row(client_cert));
  client_key = text_field(m.client_key, "mqtt_client_key");
  form->addRow(qs(t("mqtt_client_key")), file_row(client_key));
  const auto tls_fields = [this] {
    for (QLineEdit* f : {ca_file, client_cert, client_key}) f->setEnabled(tls->isChecked());
  };
  connect(tls, &QCheckBox::toggled, this, tls_fields);
  tls_fields();

  user = text_field(m.user, "mqtt_user");
  form->addRow(qs(t("mqtt_user")), user);
  password = text_field("", "mqtt_password");
  password->setEchoMode(QLineEdit::Password);
  password->setEnabled(password_store);
  password->setPlaceholderText(
      qs(t(password_store ? "mqtt_password_kept" : "mqtt_password_unavailable")));
  form->addRow(qs(t("mqtt_password")), password);

  prefix = text_field(m.topic_prefix, "mqtt_prefix");
  form->addRow(qs(t("mqtt_prefix")), prefix);
  site = text_field(site_name, "mqtt_site");
  form->addRow(qs(t("mqtt_site")), site);
  logger = text_field(m.logger_name, "mqtt_logger");
  form->addRow(qs(t("mqtt_logger")), logger);
  protocol = new QComboBox;
  protocol->setObjectName("mqtt_protocol");
  protocol->addItem(QStringLiteral("3.1.1"), 4);
  protocol->addItem(QStringLiteral("5"), 5);
  protocol->setCurrentIndex(m.protocol == 5 ? 1 : 0);
  form->addRow(qs(t("mqtt_protocol")), protocol);
  discovery = new QCheckBox(qs(t("mqtt_ha")));
  discovery->setObjectName("mqtt_discovery");
  discovery->setChecked(m.ha_discovery);
  form->addRow(QString(), discovery);
  column->addLayout(form);

  column->addSpacing(10);
  outcome = new QLabel;
  outcome->setObjectName("mqtt_result");
  outcome->setWordWrap(true);
  outcome->setMinimumHeight(36);
  column->addWidget(outcome);

  auto* buttons = new QHBoxLayout;
  test_button = new QPushButton(qs(t("mqtt_test")));
  test_button->setObjectName("mqtt_test");
  connect(test_button, &QPushButton::clicked, this, [this] { test(); });
  buttons->addWidget(test_button);
  buttons->addStretch(1);
  save_button = new QPushButton(qs(t("mqtt_save")));
  save_button->setObjectName("mqtt_save");
  save_button->setDefault(true);
  connect(save_button, &QPushButton::clicked, this, [this] { save(); });
  buttons->addWidget(save_button);
  cancel_button = new QPushButton(qs(t("mqtt_cancel")));
  cancel_button->setObjectName("mqtt_cancel");
  connect(cancel_button, &QPushButton::clicked, this, &QDialog::reject);
  buttons->addWidget(cancel_button);
  column->addLayout(buttons);
}

MqttDialog::~MqttDialog() {
  if (running_ && running_->thread.joinable()) running_->thread.detach();
}

std::string MqttDialog::t(std::string_view key) const { return kaldo::tr(language, key); }

void MqttDialog::show_result(const std::string& text, bool good) {
  outcome->setText(qs(text));
  outcome->setStyleSheet(good ? QStringLiteral("color: #1e7d32;")
                              : QStringLiteral("color: #b3261e;"));
}

std::optional<MqttChoice> MqttDialog::checked_choice() {
  MqttChoice c;
  c.mqtt.enabled = enabled->isChecked();
  c.mqtt.host = text_of(host);
  c.mqtt.port = port->value();
  c.mqtt.tls = tls->isChecked();
  c.mqtt.ca_file = text_of(ca_file);
  c.mqtt.client_cert = text_of(client_cert);
  c.mqtt.client_key = text_of(client_key);
  c.mqtt.user = text_of(user);
  // Prefix and names as typed: a space at either end is a fault, not trimmed.
  c.mqtt.topic_prefix = prefix->text().toStdString();
  c.mqtt.logger_name = logger->text().toStdString();
  c.mqtt.protocol = protocol->currentData().toInt();
  c.mqtt.ha_discovery = discovery->isChecked();
  c.site_name = site->text().toStdString();
  if (!password->text().isEmpty()) c.new_password = password->text().toStdString();

  const auto fault = [this](QLineEdit* field, const std::string& text) {
    show_result(text, false);
    field->setFocus();
    return std::nullopt;
  };
  // Switched off, the rest may stay unfinished.
  if (!c.mqtt.enabled) return c;
  if (c.mqtt.host.empty()) return fault(host, t("mqtt_host_missing"));
  if (topic_prefix_fault(c.mqtt.topic_prefix) != TopicNameFault::none)
    return fault(prefix, t("mqtt_prefix_fault"));
  const auto field_name = [this](const char* key) {
    std::string label = t(key);
    if (label.ends_with(':')) label.pop_back();
    return label;
  };
  if (topic_level_fault(c.site_name) != TopicNameFault::none)
    return fault(site,
                 kaldo::tr(language, "mqtt_name_fault", {{"field", field_name("mqtt_site")}}));
  if (topic_level_fault(c.mqtt.logger_name) != TopicNameFault::none)
    return fault(logger,
                 kaldo::tr(language, "mqtt_name_fault", {{"field", field_name("mqtt_logger")}}));
  return c;
}

void MqttDialog::save() {
  const auto choice = checked_choice();
  if (!choice) return;
  if (on_save_) {
    if (const auto error = on_save_(*choice)) {
      show_result(*error, false);
      return;
    }
  }
  accept();
}

void MqttDialog::test() {
  auto choice = checked_choice();
  if (!choice || !on_test_) return;
  choice->mqtt.enabled = true;
  show_result(t("mqtt_test_running"), true);
  test_button->setEnabled(false);
  if (running_ && running_->thread.joinable()) running_->thread.detach();
  running_ = std::make_shared<TestRun>();
  QPointer<MqttDialog> self(this);
  running_->thread = std::thread([self, choice = *choice, test = on_test_] {
    const auto outcome = test(choice);
    QMetaObject::invokeMethod(
        qApp,
        [self, outcome] {
          if (!self) return;
          self->test_button->setEnabled(true);
          if (outcome)
            self->show_result(kaldo::tr(self->language, "mqtt_test_failed", {{"reason", *outcome}}),
                              false);
          else
            self->show_result(kaldo::tr(self->language, "mqtt_test_ok"), true);
        },
        Qt::QueuedConnection);
  });
}

}  // namespace kaldo
