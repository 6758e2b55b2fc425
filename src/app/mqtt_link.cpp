#include "app/mqtt_link.h"

#include <QEvent>
#include <QPointer>

#include "app/labels.h"
#include "app/mqtt_dialog.h"
#include "common/file_error.h"
#include "i18n/i18n.h"

namespace kaldo {

using mqtt::PublisherStatus;
using State = PublisherStatus::State;

std::string mqtt_account(const MqttSettings& m) {
  return m.user + "@" + m.host + ":" + std::to_string(m.port);
}

MqttLink::MqttLink(LoggerSession& session, MqttCredentials credentials, QWidget* parent)
    : QPushButton(parent),
      SessionBound(session),
      credentials_(std::move(credentials)),
      language_(session.settings().language) {
  setObjectName("mqtt_link");
  setFlat(true);
  setCursor(Qt::PointingHandCursor);
  connect(this, &QPushButton::clicked, this, [this] { open_dialog(); });
  restart();
}

MqttLink::~MqttLink() { stop(); }

void MqttLink::stop() {
  if (publisher_) {
    session_.remove_listener(*publisher_);
    publisher_.reset();
  }
  running_ = false;
  ++generation_;
}

void MqttLink::restart() {
  stop();
  const AppSettings& s = session_.settings();
  status_ = {};
  if (s.mqtt.enabled) {
    mqtt::PublisherOptions o;
    o.mqtt = s.mqtt;
    o.site = s.site_name;
    o.data_dir = path_from_utf8(s.data_dir);
    o.file_prefix = session_.file_prefix();
    if (credentials_.read && !s.mqtt.user.empty())
      o.password = [read = credentials_.read, account = mqtt_account(s.mqtt)] {
        return read(account);
      };
    QPointer<MqttLink> self(this);
    o.on_status = [self, generation = generation_](const PublisherStatus& status) {
      QMetaObject::invokeMethod(
          self.data(),
          [self, generation, status] {
            if (self && self->generation_ == generation) self->on_status(status);
          },
          Qt::QueuedConnection);
    };
    publisher_ = std::make_unique<mqtt::MqttPublisher>(std::move(o));
    session_.add_listener(*publisher_);
    running_ = true;
  }
  render();
}

void MqttLink::on_status(const PublisherStatus& status) {
  const PublisherStatus before = status_;
  status_ = status;
  const MqttSettings& m = session_.settings().mqtt;
  const std::string broker = broker_uri(m);
  if (status.state == State::connected && before.state != State::connected &&
      before.state != State::replaying)
    session_.report("mqtt_entry_connected", EntryTag::info, {{"broker", broker}});
  if (status.state == State::replaying && before.state != State::replaying)
    session_.report("mqtt_entry_replaying", EntryTag::info,
                    {{"count", std::to_string(status.backlog)}});
  if (status.state == State::refused && before.state != State::refused)
    session_.report("mqtt_entry_refused", EntryTag::warn, {{"reason", status.error}});
  if (status.state == State::connecting && !status.error.empty() && status.error != before.error)
    session_.report("mqtt_entry_lost", EntryTag::warn,
                    {{"broker", broker}, {"reason", status.error}});
  render();
}

void MqttLink::render() {
  std::string text;
  if (!running_) {
    text = kaldo::tr(language_, "mqtt_status_off");
  } else {
    switch (status_.state) {
      case State::refused:
        // The same words as the entry this state puts in the list.
        text = kaldo::tr(language_, "mqtt_entry_refused", {{"reason", status_.error}});
        break;
      case State::replaying:
        text = kaldo::tr(language_, "mqtt_status_replaying",
                         {{"count", std::to_string(status_.backlog)}});
        break;
      case State::connected:
        text = status_.error.empty()
                   ? kaldo::tr(language_, "mqtt_status_connected")
                   : kaldo::tr(language_, "mqtt_status_error", {{"reason", status_.error}});
        break;
      case State::connecting:
      case State::stopped:
        text = status_.error.empty()
                   ? kaldo::tr(language_, "mqtt_status_connecting")
                   : kaldo::tr(language_, "mqtt_status_error", {{"reason", status_.error}});
        break;
    }
  }
  // The broker's reason may be long: the footer keeps a line, the tip all.
  const QString full = qs(text);
  setToolTip(full);
  setText(full.size() > 60 ? full.left(59) + QChar(0x2026) : full);
}

void MqttLink::open_dialog() {
  const AppSettings& s = session_.settings();
  const bool store = static_cast<bool>(credentials_.write);
  MqttDialog dialog(
      window(), s.mqtt, s.site_name, language_, store,
      [this](const MqttChoice& c) -> std::optional<std::string> {
        if (c.new_password && credentials_.write) {
          if (auto error = credentials_.write(mqtt_account(c.mqtt), *c.new_password))
            return kaldo::tr(language_, "mqtt_password_error", {{"reason", *error}});
        }
        if (auto error = session_.set_mqtt(c.mqtt, c.site_name))
          return kaldo::tr(language_, "mqtt_save_error", {{"reason", *error}});
        return std::nullopt;
      },
      [read = credentials_.read](const MqttChoice& c) {
        std::optional<std::string> pw = c.new_password;
        if (!pw && read && !c.mqtt.user.empty()) pw = read(mqtt_account(c.mqtt));
        return mqtt::test_connection(c.mqtt, c.site_name, pw);
      });
  if (dialog.exec() == QDialog::Accepted) restart();
}

void MqttLink::changeEvent(QEvent* event) {
  QPushButton::changeEvent(event);
  if (event->type() == QEvent::LanguageChange) render();
}

void MqttLink::state_changed(const SessionState& state) {
  if (state.language == language_) return;
  language_ = state.language;
  render();
}

}  // namespace kaldo
