// One running copy per user: later starts in other processes hand over to
// the running copy, a crashed copy's place is taken over, and a copy that
// does not answer, a foreign file or an unusable folder is said, not
// crashed on. The program re-runs itself as a copy of the program's start:
//   test_single_instance --copy <folder>
// prints its role ("first", "handed_over <pid>", "not_answering <pid>",
// "unknown <state>"); a first copy then prints "shown" for each request to
// show itself and ends when its standard input ends.
#include "app/single_instance.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QMetaObject>
#include <QProcess>
#include <QTimer>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>
#include <set>
#include <string>
#include <thread>

#include "common/file_error.h"
#include "test_env.h"

namespace kaldo {
namespace {

namespace fs = std::filesystem;
using testing::read_bytes;
using testing::TempDir;
using testing::write_bytes;
using Role = SingleInstance::Role;

// A bound for waits on other processes, so a fault fails instead of hanging;
// never reached when things work.
constexpr int GIVE_UP_MS = 60000;

std::string describe(const SingleInstance::Start& s) {
  switch (s.role) {
    case Role::first:
      return "first";
    case Role::handed_over:
      return "handed_over " + std::to_string(s.holder->pid);
    case Role::not_answering:
      return "not_answering " + std::to_string(s.holder->pid);
    case Role::unknown:
      return "unknown " + std::to_string(static_cast<int>(s.lock.state));
  }
  return "?";
}

std::set<std::string> names_in(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(folder))
    names.insert(path_to_utf8(e.path().filename()));
  return names;
}

const std::set<std::string> JUST_THE_LOCK{std::string(SingleInstance::LOCK_NAME)};

// Runs the event loop until `done` holds (checked at every event and every
// 10 ms) or GIVE_UP_MS passed.
template <typename Done>
void run_until(Done done) {
  QEventLoop loop;
  QTimer check;
  QObject::connect(&check, &QTimer::timeout, [&] {
    if (done()) loop.quit();
  });
  check.start(10);
  QTimer::singleShot(GIVE_UP_MS, &loop, &QEventLoop::quit);
  if (!done()) loop.exec();
}

// Another start of the program, in a process of its own.
class Copy {
 public:
  explicit Copy(const fs::path& folder) {
    process_.setProgram(QCoreApplication::applicationFilePath());
    process_.setArguments({"--copy", QString::fromStdString(path_to_utf8(folder))});
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.start();
    process_.waitForStarted(GIVE_UP_MS);
    pid_ = process_.processId();  // QProcess forgets it once the process ended
  }
  ~Copy() { end(); }

  std::int64_t pid() const { return pid_; }

  // Its next line; blocks without running this process's event loop.
  std::string line() {
    while (!process_.canReadLine())
      if (!process_.waitForReadyRead(GIVE_UP_MS)) return "";
    return process_.readLine().trimmed().toStdString();
  }
  // Its next line, with this process's event loop running meanwhile (so that
  // a SingleInstance here can answer it).
  std::string line_while_running() {
    run_until([&] { return process_.canReadLine() || process_.state() == QProcess::NotRunning; });
    return process_.canReadLine() ? process_.readLine().trimmed().toStdString() : "";
  }
  bool finished_while_running() {
    run_until([&] { return process_.state() == QProcess::NotRunning; });
    return process_.state() == QProcess::NotRunning &&
           process_.exitStatus() == QProcess::NormalExit && process_.exitCode() == 0;
  }
  void end() {
    if (process_.state() == QProcess::NotRunning) return;
    process_.closeWriteChannel();
    process_.waitForFinished(GIVE_UP_MS);
  }
  // Ends it at once, as a crash or the task manager would.
  void kill() {
    process_.kill();
    process_.waitForFinished(GIVE_UP_MS);
  }

 private:
  QProcess process_;
  std::int64_t pid_ = 0;
};

class SingleInstanceTest : public ::testing::Test {
 protected:
  TempDir dir_{"kaldo_instance_"};
  fs::path folder_ = dir_.path() / "ORVIK" / "KALDO4_Logger";
  std::int64_t pid_ = this_process().pid;
};

TEST_F(SingleInstanceTest, TheFirstStartRunsAndMakesTheSettingsFolder) {
  SingleInstance instance(folder_);
  EXPECT_EQ(describe(instance.start()), "first");
  EXPECT_EQ(names_in(folder_), JUST_THE_LOCK);
}

TEST_F(SingleInstanceTest, ALaterStartHandsOverToTheRunningCopyAndEnds) {
  SingleInstance instance(folder_);
  const SingleInstance::Start s = instance.start();
  ASSERT_EQ(describe(s), "first");
  EXPECT_EQ(instance.refusal_text("EN", s), "");
  int shown = 0;
  QObject::connect(&instance, &SingleInstance::show_requested, [&] { ++shown; });

  Copy later(folder_);
  EXPECT_EQ(later.line_while_running(), "handed_over " + std::to_string(pid_));
  EXPECT_TRUE(later.finished_while_running());
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(names_in(folder_), JUST_THE_LOCK);
}

TEST_F(SingleInstanceTest, TwoLaterStartsTogetherBothHandOver) {
  SingleInstance instance(folder_);
  ASSERT_EQ(describe(instance.start()), "first");
  int shown = 0;
  QObject::connect(&instance, &SingleInstance::show_requested, [&] { ++shown; });

  Copy one(folder_), two(folder_);
  EXPECT_EQ(one.line_while_running(), "handed_over " + std::to_string(pid_));
  EXPECT_EQ(two.line_while_running(), "handed_over " + std::to_string(pid_));
  EXPECT_TRUE(one.finished_while_running());
  EXPECT_TRUE(two.finished_while_running());
  EXPECT_GE(shown, 1);
  EXPECT_LE(shown, 2);
  EXPECT_EQ(names_in(folder_), JUST_THE_LOCK);
}

TEST_F(SingleInstanceTest, TheRunningCopyInAnotherProcessIsAskedToShowItself) {
  Copy running(folder_);
  ASSERT_EQ(running.line(), "first");

  {
    SingleInstance later(folder_);
    const SingleInstance::Start s = later.start();
    ASSERT_EQ(s.role, Role::handed_over);
    EXPECT_EQ(s.holder->pid, running.pid());
    EXPECT_EQ(s.holder->host, this_process().host);
  }
  EXPECT_EQ(running.line(), "shown");
  EXPECT_EQ(names_in(folder_), JUST_THE_LOCK);

  // Once it has ended, the next start is the first again.
  running.end();
  SingleInstance next(folder_);
  EXPECT_EQ(describe(next.start()), "first");
}

TEST_F(SingleInstanceTest, ACrashedCopysPlaceIsTakenOver) {
  Copy crashed(folder_);
  ASSERT_EQ(crashed.line(), "first");
  crashed.kill();
  ASSERT_TRUE(fs::exists(folder_ / SingleInstance::LOCK_NAME));

  SingleInstance instance(folder_);
  const SingleInstance::Start s = instance.start();
  EXPECT_EQ(describe(s), "first");
  ASSERT_TRUE(s.lock.holder);
  EXPECT_EQ(s.lock.holder->pid, crashed.pid());
  // And a later start now finds this one.
  Copy later(folder_);
  EXPECT_EQ(later.line_while_running(), "handed_over " + std::to_string(pid_));
}

TEST_F(SingleInstanceTest, ACopyThatDoesNotAnswerIsSaidAndTheRequestTakenBack) {
  fs::create_directories(folder_);
  FolderLock hung(folder_, std::string(SingleInstance::LOCK_NAME));
  ASSERT_TRUE(hung.acquire().acquired());

  SingleInstance later(folder_);
  const SingleInstance::Start s = later.start(std::chrono::milliseconds(300));
  EXPECT_EQ(describe(s), "not_answering " + std::to_string(pid_));
  EXPECT_EQ(names_in(folder_), JUST_THE_LOCK);
  EXPECT_EQ(later.refusal_text("EN", s),
            "The program is already running (process " + std::to_string(pid_) +
                ") but does not answer. End it and start the program again");
}

TEST_F(SingleInstanceTest, ACopyThatClosesWhileAskedGivesItsPlaceUp) {
  fs::create_directories(folder_);
  FolderLock closing(folder_, std::string(SingleInstance::LOCK_NAME));
  ASSERT_TRUE(closing.acquire().acquired());
  // It never answers, but it ends while the later start waits.
  std::thread ends([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    closing.release();
  });
  SingleInstance later(folder_);
  const SingleInstance::Start s = later.start(std::chrono::milliseconds(GIVE_UP_MS));
  ends.join();
  EXPECT_EQ(describe(s), "first");
  EXPECT_EQ(names_in(folder_), JUST_THE_LOCK);
}

TEST_F(SingleInstanceTest, AForeignFileInTheLocksPlaceIsSaidAndLeftAlone) {
  fs::create_directories(folder_);
  const fs::path lock = folder_ / SingleInstance::LOCK_NAME;
  write_bytes(lock, "listening: some other program\n");

  SingleInstance instance(folder_);
  const SingleInstance::Start s = instance.start();
  EXPECT_EQ(s.role, Role::unknown);
  EXPECT_EQ(s.lock.state, LockState::unreadable);
  EXPECT_EQ(s.lock.fault, LockFault::foreign);
  EXPECT_EQ(read_bytes(lock), "listening: some other program\n");
  EXPECT_EQ(names_in(folder_), JUST_THE_LOCK);
  EXPECT_EQ(instance.refusal_text("EN", s),
            "Cannot tell whether the program is already running: " + path_to_utf8(lock) +
                " is not the program's file. Delete it and start the program again");
}

TEST_F(SingleInstanceTest, ASettingsFolderThatCannotBeMadeIsSaid) {
  write_bytes(dir_.path() / "ORVIK", "a file where the folder should be");
  SingleInstance instance(folder_);
  const SingleInstance::Start s = instance.start();
  EXPECT_EQ(s.role, Role::unknown);
  EXPECT_EQ(s.lock.state, LockState::failed);
  EXPECT_FALSE(s.lock.message.empty());
  EXPECT_EQ(instance.refusal_text("PL", s),
            "Nie można sprawdzić, czy program jest już uruchomiony: " + s.lock.message);
}

TEST_F(SingleInstanceTest, RequestsLeftByACrashDoNotShowTheWindowAndForeignOnesAreLeft) {
  fs::create_directories(folder_);
  const std::string prefix(SingleInstance::REQUEST_PREFIX);
  const fs::path old_request = folder_ / (prefix + "999");
  write_bytes(old_request, "show\n");
  fs::last_write_time(old_request, fs::file_time_type::clock::now() - std::chrono::hours(1));
  fs::create_directory(folder_ / (prefix + "998"));

  SingleInstance instance(folder_);
  int shown = 0;
  QObject::connect(&instance, &SingleInstance::show_requested, [&] { ++shown; });
  ASSERT_EQ(describe(instance.start()), "first");
  run_until([&] { return !fs::exists(old_request); });
  QCoreApplication::processEvents();
  EXPECT_EQ(shown, 0);
  EXPECT_EQ(names_in(folder_),
            (std::set<std::string>{std::string(SingleInstance::LOCK_NAME), prefix + "998"}));
}

TEST_F(SingleInstanceTest, ARequestMadeWhileTheFirstStartedIsAnsweredOnceTheLoopRuns) {
  fs::create_directories(folder_);
  const fs::path request = folder_ / (std::string(SingleInstance::REQUEST_PREFIX) + "997");
  write_bytes(request, "show\n");

  SingleInstance instance(folder_);
  int shown = 0;
  QObject::connect(&instance, &SingleInstance::show_requested, [&] { ++shown; });
  ASSERT_EQ(describe(instance.start()), "first");
  EXPECT_EQ(shown, 0) << "not before the window could be there";
  run_until([&] { return shown > 0; });
  EXPECT_EQ(shown, 1);
  EXPECT_FALSE(fs::exists(request));
}

TEST_F(SingleInstanceTest, ALockRemovedUnderTheRunningCopyIsTakenAgain) {
  SingleInstance instance(folder_);
  ASSERT_EQ(describe(instance.start()), "first");
  const fs::path lock = folder_ / SingleInstance::LOCK_NAME;
  std::error_code ec;
  if (!fs::remove(lock, ec)) GTEST_SKIP() << "the system keeps a held lock from being removed";
  run_until([&] { return fs::exists(lock); });
  const ParsedLock again = parse_lock(read_bytes(lock));
  ASSERT_TRUE(again.holder);
  EXPECT_EQ(again.holder->pid, pid_);
}

TEST_F(SingleInstanceTest, EverySettingsFolderHasItsOwnCopy) {
  SingleInstance one(dir_.path() / "user1");
  SingleInstance two(dir_.path() / "user2");
  EXPECT_EQ(describe(one.start()), "first");
  EXPECT_EQ(describe(two.start()), "first");
}

// --- one copy of the program's start, for the tests above -----------------------

int run_copy(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  int code = 0;
  {
    SingleInstance instance(path_from_utf8(argv[2]));
    QObject::connect(&instance, &SingleInstance::show_requested,
                     [] { std::cout << "shown" << std::endl; });
    const SingleInstance::Start s = instance.start(std::chrono::milliseconds(GIVE_UP_MS));
    std::cout << describe(s) << std::endl;
    if (s.role == Role::first) {
      std::thread([&app] {
        std::string ignored;
        while (std::getline(std::cin, ignored)) {
        }
        QMetaObject::invokeMethod(&app, &QCoreApplication::quit, Qt::QueuedConnection);
      }).detach();
      code = app.exec();
    }
  }
  // The thread may still read the input: end without waiting for it.
  std::fflush(stdout);
  std::_Exit(code);
}

}  // namespace
}  // namespace kaldo

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--copy") return kaldo::run_copy(argc, argv);
  QCoreApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
