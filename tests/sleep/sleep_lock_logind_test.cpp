// The logind lock over a real bus: a private dbus-daemon and a stand-in
// logind on it that hands out one end of a pipe per lock and keeps the
// other, so that the test sees when the lock's descriptor is closed.
#include "app/sleep_lock_logind.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusUnixFileDescriptor>
#include <QProcess>
#include <QTemporaryDir>
#include <memory>
#include <vector>

#include "event_loop.h"

namespace kaldo {
namespace {

using testing::run_until;

// Bounds on waits for the bus, never figures that a test checks.
constexpr int BUS_WAIT_MS = 20000;

// The class info names the interface under which the exported slot answers, and QDBusContext lets
// that slot reply with an error. The n-th entry of kept_ belongs to the n-th lock granted, while
// calls also records refused requests, so the two indexes part after a refusal.
class StandInLogind : public QObject, protected QDBusContext {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")

 public:
  struct Call {
    QString what, who, why, mode;
  };
  // Only the read ends are owned here; each write end has gone out with its lock.
  ~StandInLogind() override {
    for (const int fd : kept_) ::close(fd);
  }

  std::vector<Call> calls;
  // While set, Inhibit records the call and answers with an error, and no pipe is made.
  bool refuse = false;

  // The lock handed out n-th is still open somewhere.
  bool lock_open(std::size_t n) const {
    // Nobody writes to the pipe, so a poll that does not wait returns 0 as long as some copy of
    // the write end is open. Once the last copy is closed, poll reports the hang-up and returns 1.
    // An n that was not handed out yet makes at() throw.
    pollfd p{kept_.at(n), POLLIN, 0};
    return ::poll(&p, 1, 0) == 0;  // no end of file yet
  }
  std::size_t locks() const { return kept_.size(); }

 public slots:
  QDBusUnixFileDescriptor Inhibit(const QString& what, const QString& who, const QString& why,
                                  const QString& mode) {
    calls.push_back({what, who, why, mode});
    // Once an error reply is sent, QtDBus ignores what the slot returns, so the empty descriptor
    // never reaches the caller.
    if (refuse) {
      sendErrorReply(QDBusError::AccessDenied, "Permission denied");
      return {};
    }
    int ends[2];
    // Close-on-exec keeps the write end out of programs started later, whose copy would hold the
    // pipe open after the lock is gone.
    if (::pipe2(ends, O_CLOEXEC) != 0) return {};
    kept_.push_back(ends[0]);
    // The wrapper duplicates the descriptor, so the original must be closed here, or lock_open()
    // would stay true for good.
    QDBusUnixFileDescriptor handed(ends[1]);  // a copy of its own
    ::close(ends[1]);
    return handed;
  }

 private:
  std::vector<int> kept_;
};

// Each test runs its own daemon on a socket in its own temporary folder, so neither the system's
// bus nor another test's locks can play a part.
class LogindLock : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    const QString config = dir_.filePath("bus.conf");
    QFile file(config);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The policy lets any client own any name; without that, start_logind() could not claim
    // logind's name on this bus.
    file.write(QStringLiteral(
                   "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration "
                   "1.0//EN\" \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                   "<busconfig>\n"
                   "  <listen>unix:path=%1</listen>\n"
                   "  <auth>EXTERNAL</auth>\n"
                   "  <policy context=\"default\">\n"
                   "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
                   "    <allow eavesdrop=\"true\"/>\n"
                   "    <allow own=\"*\"/>\n"
                   "  </policy>\n"
                   "</busconfig>\n")
                   .arg(dir_.filePath("bus"))
                   .toUtf8());
    file.close();
    daemon_.start(KALDO_DBUS_DAEMON,
                  {"--nofork", "--nopidfile", "--print-address=1", "--config-file=" + config});
    ASSERT_TRUE(daemon_.waitForStarted(BUS_WAIT_MS)) << daemon_.errorString().toStdString();
    // The printed address doubles as the sign that the daemon is ready. The loop also ends when
    // the wait times out or the daemon exits; the address is then empty and the check below shows
    // the daemon's error output.
    while (!daemon_.canReadLine() && daemon_.waitForReadyRead(BUS_WAIT_MS)) {
    }
    address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
    ASSERT_FALSE(address_.isEmpty()) << daemon_.readAllStandardError().toStdString();
  }
  void TearDown() override {
    // Qt keeps connections by name for the whole process. If these names stayed, the next test's
    // connectToBus() would get the old connection, to a daemon that is dead by then.
    QDBusConnection::disconnectFromBus("logind");
    QDBusConnection::disconnectFromBus("program");
    daemon_.kill();
    daemon_.waitForFinished(BUS_WAIT_MS);
  }

  // The stand-in logind on the bus, on a connection of its own.
  void start_logind() {
    QDBusConnection bus = QDBusConnection::connectToBus(address_, "logind");
    ASSERT_TRUE(bus.isConnected()) << bus.lastError().message().toStdString();
    ASSERT_TRUE(bus.registerService(LOGIND_SERVICE));
    ASSERT_TRUE(bus.registerObject(LOGIND_PATH, &logind_, QDBusConnection::ExportAllSlots));
  }
  // The program's end of the bus.
  QDBusConnection program_bus() {
    // A second call in the same test gets the same connection back, because the name is already
    // taken.
    QDBusConnection bus = QDBusConnection::connectToBus(address_, "program");
    EXPECT_TRUE(bus.isConnected()) << bus.lastError().message().toStdString();
    return bus;
  }
  bool lock_closed(std::size_t n) {
    // Polls until the read end sees the close, or gives up at the bound and returns false. Lock n
    // must have been handed out before.
    return run_until([&] { return !logind_.lock_open(n); }, BUS_WAIT_MS);
  }

  QTemporaryDir dir_;
  QProcess daemon_;
  QString address_;
  StandInLogind logind_;
};

TEST_F(LogindLock, AsksForASleepBlockAndClosesItsDescriptorOnRelease) {
  start_logind();
  LogindSleepLock lock(program_bus(), "Temperature logging");
  lock.hold();
  // The answer arrives through the event loop, so holding() has to be waited for. Going on without
  // it would read calls[0] from what may be an empty vector.
  ASSERT_TRUE(run_until([&] { return lock.holding(); }, BUS_WAIT_MS));
  ASSERT_EQ(logind_.calls.size(), 1u);
  EXPECT_EQ(logind_.calls[0].what, "sleep");
  EXPECT_EQ(logind_.calls[0].who, "KALDO8 PC Logger");
  EXPECT_EQ(logind_.calls[0].why, "Temperature logging");
  EXPECT_EQ(logind_.calls[0].mode, "block");
  EXPECT_TRUE(logind_.lock_open(0));

  lock.release();
  EXPECT_FALSE(lock.holding());
  EXPECT_TRUE(lock_closed(0));

  // Holding again after a release must send a new request: a second call, and a second pipe at
  // index 1.
  lock.hold();
  ASSERT_TRUE(run_until([&] { return lock.holding(); }, BUS_WAIT_MS));
  EXPECT_EQ(logind_.calls.size(), 2u);
  EXPECT_TRUE(logind_.lock_open(1));
}

TEST_F(LogindLock, TheInhibitorHoldsItWhileLoggingAndGivesItBackAtItsEnd) {
  start_logind();
  SessionState logging;
  logging.connection = Connection::connected;
  {
    auto lock = std::make_unique<LogindSleepLock>(program_bus(), "logging");
    // The inhibitor takes over the pointer, so this reference is the test's only view of the lock
    // and is valid only while the inhibitor lives.
    const LogindSleepLock& seen = *lock;
    SleepInhibitor inhibitor(std::move(lock));
    inhibitor.state_changed(logging);
    ASSERT_TRUE(run_until([&] { return seen.holding(); }, BUS_WAIT_MS));
    EXPECT_TRUE(logind_.lock_open(0));
  }
  // No further state was reported, so it is the inhibitor's destruction that closed the
  // descriptor.
  EXPECT_TRUE(lock_closed(0));
}

// The answer comes after the lock was let go, or after its owner is gone:
// its descriptor is closed, never kept.
TEST_F(LogindLock, AnAnswerThatComesTooLateIsLetGo) {
  start_logind();
  {
    LogindSleepLock lock(program_bus(), "logging");
    lock.hold();
    // No events are handled between the two calls, so the answer cannot have been taken in before
    // the release.
    lock.release();
    ASSERT_TRUE(run_until([&] { return !lock.waiting(); }, BUS_WAIT_MS));
    EXPECT_FALSE(lock.holding());
    // One pipe was made, so the request did reach logind and a descriptor did come back to be
    // closed.
    ASSERT_EQ(logind_.locks(), 1u);
    EXPECT_TRUE(lock_closed(0));
  }
  {
    auto lock = std::make_unique<LogindSleepLock>(program_bus(), "logging");
    lock->hold();
    lock.reset();
    ASSERT_TRUE(run_until([&] { return logind_.locks() == 2; }, BUS_WAIT_MS));
    EXPECT_TRUE(lock_closed(1));
  }
}

TEST_F(LogindLock, NoBusNoLogindOrARefusalHoldNothingAndSayNothing) {
  {
    SCOPED_TRACE("no bus");
    LogindSleepLock lock(
        QDBusConnection::connectToBus("unix:path=" + dir_.filePath("nothing-here"), "nowhere"),
        "logging");
    lock.hold();
    // Checked without handling any events: with no connection, hold() must not be left waiting for
    // an answer.
    EXPECT_FALSE(lock.waiting());
    EXPECT_FALSE(lock.holding());
    lock.release();
    // TearDown() does not know this name, so it is dropped here.
    QDBusConnection::disconnectFromBus("nowhere");
  }
  {
    SCOPED_TRACE("a bus without logind");
    LogindSleepLock lock(program_bus(), "logging");
    lock.hold();
    ASSERT_TRUE(run_until([&] { return !lock.waiting(); }, BUS_WAIT_MS));
    EXPECT_FALSE(lock.holding());
    lock.release();
  }
  {
    SCOPED_TRACE("logind says no");
    // Started only now, because the case above needs a bus on which nobody owns logind's name.
    start_logind();
    logind_.refuse = true;
    LogindSleepLock lock(program_bus(), "logging");
    lock.hold();
    ASSERT_TRUE(run_until([&] { return !lock.waiting(); }, BUS_WAIT_MS));
    EXPECT_EQ(logind_.calls.size(), 1u);
    EXPECT_FALSE(lock.holding());
    lock.release();
    // The next start of logging asks again.
    logind_.refuse = false;
    lock.hold();
    ASSERT_TRUE(run_until([&] { return lock.holding(); }, BUS_WAIT_MS));
  }
}

}  // namespace
}  // namespace kaldo

int main(int argc, char** argv) {
  // QProcess, QtDBus and the event loop need an application object that outlives every test, hence
  // a main of the test's own.
  QCoreApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

#include "sleep_lock_logind_test.moc"
