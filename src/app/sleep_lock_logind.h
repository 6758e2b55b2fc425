// The Linux lock: a "sleep" inhibitor of logind
// (org.freedesktop.login1.Manager.Inhibit, mode "block"). logind answers
// with a file descriptor; the lock holds until that descriptor is closed.
#pragma once

#include <QDBusConnection>
#include <QDBusError>
#include <QDBusUnixFileDescriptor>
#include <QObject>
#include <QString>

#include "app/sleep_inhibitor.h"

namespace kaldo {

inline constexpr const char* LOGIND_SERVICE = "org.freedesktop.login1";
inline constexpr const char* LOGIND_PATH = "/org/freedesktop/login1";
inline constexpr const char* LOGIND_MANAGER = "org.freedesktop.login1.Manager";

class LogindSleepLock : public QObject, public SleepLock {
  Q_OBJECT

 public:
  // `bus` is the system bus (tests: a private one). A bus that is not
  // connected, or has no logind, or a logind that refuses: nothing is held
  // and nothing is said.
  LogindSleepLock(QDBusConnection bus, QString why);

  // The question goes out without waiting: logind can take its time, and
  // the window must not. A release before the answer lets the answer's lock
  // go as soon as it comes.
  void hold() override;
  void release() override;

  // logind's lock is in hand.
  bool holding() const { return lock_.isValid(); }
  // A question is out and its answer has not come.
  bool waiting() const { return waiting_; }

 private slots:
  void _granted(const QDBusUnixFileDescriptor& lock);
  void _refused(const QDBusError& error);

 private:
  QDBusConnection bus_;
  QString why_;
  QDBusUnixFileDescriptor lock_;
  bool wanted_ = false;
  bool waiting_ = false;
};

}  // namespace kaldo
