#include "app/sleep_lock_logind.h"

#include <QDBusMessage>

namespace kaldo {

LogindSleepLock::LogindSleepLock(QDBusConnection bus, QString why)
    : bus_(std::move(bus)), why_(std::move(why)) {
  // The answer's slot is found by its type, which QtDBus registers only once
  // it has carried a descriptor.
  qRegisterMetaType<QDBusUnixFileDescriptor>();
}

void LogindSleepLock::hold() {
  wanted_ = true;
  if (holding() || waiting_ || !bus_.isConnected()) return;
  QDBusMessage call =
      QDBusMessage::createMethodCall(LOGIND_SERVICE, LOGIND_PATH, LOGIND_MANAGER, "Inhibit");
  call << QStringLiteral("sleep") << QStringLiteral("KALDO8 PC Logger") << why_
       << QStringLiteral("block");
  // The answer comes to this object's slots; one destroyed before it never
  // sees it, and the answer's descriptor is closed with the message.
  waiting_ = bus_.callWithCallback(call, this, SLOT(_granted(QDBusUnixFileDescriptor)),
                                   SLOT(_refused(QDBusError)));
}

void LogindSleepLock::release() {
  wanted_ = false;
  lock_ = QDBusUnixFileDescriptor();
}

void LogindSleepLock::_granted(const QDBusUnixFileDescriptor& lock) {
  waiting_ = false;
  if (wanted_) lock_ = lock;
}

// No logind, no permission: the computer sleeps as it would without us.
void LogindSleepLock::_refused(const QDBusError&) { waiting_ = false; }

std::unique_ptr<SleepLock> make_sleep_lock(const std::string& why) {
  return std::make_unique<LogindSleepLock>(QDBusConnection::systemBus(),
                                           QString::fromStdString(why));
}

}  // namespace kaldo
