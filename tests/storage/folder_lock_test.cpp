// The data folder's lock: what a second writer finds in every state of the
// lock file, and real second processes holding, racing for and dying with it.
#include "storage/folder_lock.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "child_process.h"
#include "common/file_error.h"
#include "storage/folder_lock_text.h"
#include "test_env.h"

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace kaldo {
namespace {

namespace fs = std::filesystem;
using testing::ChildProcess;
using testing::read_bytes;
using testing::TempDir;
using testing::write_bytes;

// A PID no system hands out (above Linux's pid_max and any Windows PID the
// tests meet), so a lock naming it was left by a process that is gone.
constexpr std::int64_t DEAD_PID = 0x7FFFFFF0;

// Builds the file content through format_lock, so the tests plant what the program itself would
// write. The user "someone" and the time 2026-05-04 03:00 UTC are fixed because later checks
// compare against them. Without `start` the lock carries no start time, so only its host and PID
// can tell whether its writer still lives.
std::string lock_text(std::int64_t pid, const std::string& host, const std::string& start = "") {
  LockHolder h;
  h.pid = pid;
  h.host = host;
  h.user = "someone";
  h.since = std::chrono::sys_days(std::chrono::year(2026) / 5 / 4) + std::chrono::hours(3);
  h.process_start = start;
  return format_lock(h);
}

// Looks at one level only and returns a set, so the order in which the file system lists entries
// doesn't matter. Tests compare the whole set, which also shows up any helper file that an attempt
// left behind.
std::set<std::string> names_in(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(folder))
    names.insert(path_to_utf8(e.path().filename()));
  return names;
}

// A host name that is this host's in other letter case.
std::string other_case(std::string host) {
  // Swaps ASCII letters only, the range in which same_host ignores case: "Pc-1" becomes "pC-1".
  // Digits and other bytes stay, so a host name without ASCII letters comes back unchanged.
  for (char& c : host) {
    if (c >= 'a' && c <= 'z')
      c = static_cast<char>(c - 'a' + 'A');
    else if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
  }
  return host;
}

// Gives each test a folder of its own and the identity that a lock written by this process should
// carry. `dir_` must stay declared before `lock_path_`, because members are initialized in order
// of declaration and the path is built from the folder.
class FolderLockTest : public ::testing::Test {
 protected:
  TempDir dir_{"kaldo_lock_"};
  fs::path lock_path_ = dir_.path() / ".kaldo8.lock";
  LockHolder me_ = this_process();
};

TEST_F(FolderLockTest, TheLockFileNamesThisProcess) {
  FolderLock lock(dir_.path());
  const LockResult r = lock.acquire();
  ASSERT_TRUE(r.acquired()) << r.message;
  // On an acquired result `holder` names the dead process whose lock was replaced, so a free
  // folder gives none.
  EXPECT_FALSE(r.holder);
  EXPECT_TRUE(lock.held());
  const ParsedLock parsed = parse_lock(read_bytes(lock_path_));
  ASSERT_TRUE(parsed.holder);
  EXPECT_EQ(parsed.holder->pid, me_.pid);
  EXPECT_EQ(parsed.holder->host, me_.host);
  EXPECT_EQ(parsed.holder->user, me_.user);
  EXPECT_EQ(parsed.holder->process_start, me_.process_start);
  ASSERT_TRUE(parsed.holder->since);
  // The file keeps whole seconds and some time passes before the check, so the two times can't be
  // compared for equality. The wide margin still catches a time that is several hours out, such as
  // local time written as UTC in a distant zone.
  EXPECT_LE(std::chrono::abs(*parsed.holder->since - std::chrono::system_clock::now()),
            std::chrono::hours(1));
  // If both names were empty, the comparison of hosts above would pass. A lock without a host
  // counts as damaged, so an empty name here would make our own lock unreadable to the next
  // writer.
  EXPECT_FALSE(me_.host.empty());
  // Nothing else is left in the folder: the file it was written in is gone.
  EXPECT_EQ(names_in(dir_.path()), std::set<std::string>{".kaldo8.lock"});
}

// What acquire() finds, by what the lock's place holds beforehand.
struct Case {
  const char* what;
  // An empty string is a case of its own, a file of zero bytes, which is why "no file" needs a
  // separate marker.
  std::string content;  // written to the lock's place; "<none>" for no file
  LockState state;
  LockFault fault = LockFault::none;
  std::int64_t holder_pid = 0;  // held: who; acquired: whose dead lock was taken over
};

TEST_F(FolderLockTest, WhatASecondWriterFinds) {
  const std::string host = me_.host;
  // The expected outcomes follow an order of questions. A wrong first line is foreign, whatever
  // comes after it; a right first line with bad fields is damaged. A sound lock of another host is
  // held, since its PID says nothing here, and only for this host does a dead PID free the folder.
  // The cut of 30 bytes keeps the 12 of the first line, the 15 of "pid=2147483632" with its line
  // end, and then "hos", so the PID is whole but the host is lost.
  std::vector<Case> cases = {
      {"free folder", "<none>", LockState::acquired},
      {"lock of a dead process of this host", lock_text(DEAD_PID, host), LockState::acquired,
       LockFault::none, DEAD_PID},
      {"host name in other letter case", lock_text(DEAD_PID, other_case(host)), LockState::acquired,
       LockFault::none, DEAD_PID},
      {"this process, through another lock", lock_text(me_.pid, host, me_.process_start),
       LockState::held, LockFault::none, me_.pid},
      {"a live PID of this host without a start time", lock_text(me_.pid, host), LockState::held,
       LockFault::none, me_.pid},
      {"another host, its PID dead here", lock_text(DEAD_PID, "FAR-AWAY-PC"), LockState::held,
       LockFault::none, DEAD_PID},
      {"another host, its PID alive here", lock_text(me_.pid, "FAR-AWAY-PC", me_.process_start),
       LockState::held, LockFault::none, me_.pid},
      {"empty file", "", LockState::unreadable, LockFault::empty},
      {"foreign content", "hello, world\n", LockState::unreadable, LockFault::foreign},
      {"foreign content without a line end", "x", LockState::unreadable, LockFault::foreign},
      {"a byte-order mark before our first line", "\xEF\xBB\xBF" + lock_text(DEAD_PID, host),
       LockState::unreadable, LockFault::foreign},
      {"cut short", lock_text(DEAD_PID, host).substr(0, 30), LockState::unreadable,
       LockFault::damaged},
      {"PID not a number", "KALDO8 lock\npid=12a\nhost=" + host + "\n", LockState::unreadable,
       LockFault::damaged},
      {"PID zero", "KALDO8 lock\npid=0\nhost=" + host + "\n", LockState::unreadable,
       LockFault::damaged},
      {"no host", "KALDO8 lock\npid=" + std::to_string(DEAD_PID) + "\n", LockState::unreadable,
       LockFault::damaged},
      {"two PIDs", "KALDO8 lock\npid=5\npid=6\nhost=" + host + "\n", LockState::unreadable,
       LockFault::damaged},
      {"a line without a value", "KALDO8 lock\npid=5\nhost=" + host + "\ngarbage\n",
       LockState::unreadable, LockFault::damaged},
      {"invalid UTF-8", "KALDO8 lock\npid=5\nhost=" + host + "\nuser=\xC3\x28\n",
       LockState::unreadable, LockFault::damaged},
      {"huge file of ours", "KALDO8 lock\n" + std::string(10000, 'x'), LockState::unreadable,
       LockFault::damaged},
      {"huge foreign file", std::string(10000, '\0'), LockState::unreadable, LockFault::foreign},
  };
  // A PID can be given to a new process, and only the start time tells the two apart. Here the PID
  // is alive, being ours, but the start differs, so the writer must count as dead and be reported
  // with our own PID. Where this process has no start time to compare, the outcome would be "held"
  // and the case is left out.
  if (!me_.process_start.empty()) {
    cases.push_back({"our PID, given again after a restart", lock_text(me_.pid, host, "x:other"),
                     LockState::acquired, LockFault::none, me_.pid});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new folder for each case keeps the lock or leftovers of one case from deciding the next.
    const TempDir dir("kaldo_lock_case_");
    const fs::path path = dir.path() / ".kaldo8.lock";
    if (c.content != "<none>") write_bytes(path, c.content);

    FolderLock lock(dir.path());
    const LockResult r = lock.acquire();
    EXPECT_EQ(r.state, c.state) << r.message;
    EXPECT_EQ(r.fault, c.fault);
    // Zero can stand for "no holder" because a lock with PID 0 is refused as damaged and so can't
    // be reported as a holder.
    EXPECT_EQ(r.holder ? r.holder->pid : 0, c.holder_pid);
    EXPECT_EQ(lock.held(), c.state == LockState::acquired);
    if (c.state == LockState::acquired) {
      const ParsedLock now = parse_lock(read_bytes(path));
      ASSERT_TRUE(now.holder);
      EXPECT_EQ(now.holder->pid, me_.pid);
    } else {
      // A lock that is not ours is left exactly as it was.
      EXPECT_EQ(read_bytes(path), c.content);
    }
    // Checked while `lock` is still alive, so the name is expected after a success as well as
    // after a refusal. Any further name would be a working file that the attempt didn't clean up.
    EXPECT_EQ(names_in(dir.path()), std::set<std::string>{".kaldo8.lock"});
  }
}

TEST_F(FolderLockTest, HeldByAnotherHostTellsWhoAndSince) {
  // The PID is arbitrary: the lock names another host, so it must be held whether or not a process
  // 4242 runs here.
  write_bytes(lock_path_, lock_text(4242, "CHLODNIA-2"));
  FolderLock lock(dir_.path());
  const LockResult r = lock.acquire();
  ASSERT_EQ(r.state, LockState::held);
  ASSERT_TRUE(r.holder);
  EXPECT_EQ(r.holder->host, "CHLODNIA-2");
  EXPECT_EQ(r.holder->user, "someone");
  EXPECT_EQ(r.holder->pid, 4242);
  // `since` is optional, and an empty optional is unequal to any time, so this also fails when the
  // time is missing.
  EXPECT_EQ(r.holder->since,
            std::chrono::sys_days(std::chrono::year(2026) / 5 / 4) + std::chrono::hours(3));
}

TEST_F(FolderLockTest, AFolderInTheLocksPlaceIsNotALock) {
  fs::create_directory(lock_path_);
  FolderLock lock(dir_.path());
  const LockResult r = lock.acquire();
  EXPECT_EQ(r.state, LockState::unreadable);
  EXPECT_EQ(r.fault, LockFault::not_a_file);
  EXPECT_TRUE(fs::is_directory(lock_path_));
}

#ifndef _WIN32
// The link's target is a lock that would be taken over if it were an ordinary file in this place.
// Getting not_a_file therefore shows that the link itself was judged, not what it points to.
TEST_F(FolderLockTest, ALinkOrAPipeInTheLocksPlaceIsNotALockAndDoesNotHang) {
  const fs::path target = dir_.path() / "elsewhere";
  write_bytes(target, lock_text(DEAD_PID, me_.host));
  fs::create_symlink(target, lock_path_);
  EXPECT_EQ(FolderLock(dir_.path()).acquire().fault, LockFault::not_a_file);
  // Removes the link and not its target, which frees the name for the pipe and keeps the target
  // for the last check.
  fs::remove(lock_path_);
  // Opening a pipe for reading normally blocks until someone opens it for writing, and nobody does
  // here. An acquire that opened it that way would hang the test instead of failing it.
  ASSERT_EQ(::mkfifo(lock_path_.c_str(), 0644), 0);
  EXPECT_EQ(FolderLock(dir_.path()).acquire().fault, LockFault::not_a_file);
  EXPECT_EQ(read_bytes(target), lock_text(DEAD_PID, me_.host));
}
#endif

TEST_F(FolderLockTest, AMissingFolderIsAnErrorAndIsNotMade) {
  // The name is never created, like the folder of a drive that was pulled out. Creating it would
  // put the lock, and then the data, in the wrong place, hence the check at the end that it still
  // doesn't exist.
  const fs::path gone = dir_.path() / "unplugged";
  FolderLock lock(gone);
  const LockResult r = lock.acquire();
  EXPECT_EQ(r.state, LockState::failed);
  EXPECT_TRUE(r.error);
  EXPECT_THAT(r.message, ::testing::HasSubstr(path_to_utf8(gone / ".kaldo8.lock")));
  EXPECT_FALSE(fs::exists(gone));
}

TEST_F(FolderLockTest, AReadOnlyFolderIsAnErrorNamingTheLock) {
#ifdef _WIN32
  GTEST_SKIP() << "a folder's read-only flag does not stop files being made on Windows";
#else
  // Permission bits don't stop root, so acquire would succeed and the test would fail for no fault
  // of the lock.
  if (::geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
  fs::permissions(dir_.path(), fs::perms::owner_write, fs::perm_options::remove);
  FolderLock lock(dir_.path());
  const LockResult r = lock.acquire();
  // Write access comes back before the checks, so that the temporary folder can be removed however
  // they turn out.
  fs::permissions(dir_.path(), fs::perms::owner_write, fs::perm_options::add);
  EXPECT_EQ(r.state, LockState::failed);
  EXPECT_EQ(r.error, std::errc::permission_denied);
  EXPECT_EQ(r.message, system_message(r.error) + ": " + path_to_utf8(lock_path_));
  EXPECT_TRUE(names_in(dir_.path()).empty());
#endif
}

// The old lock can be read and is seen to be dead, but replacing it needs write access to the
// folder. The failure must come out as `failed`: reporting success would let a writer go on
// without a lock of its own.
TEST_F(FolderLockTest, ADeadLockInAReadOnlyFolderIsAnErrorNotAWriter) {
#ifdef _WIN32
  GTEST_SKIP() << "a folder's read-only flag does not stop files being removed on Windows";
#else
  if (::geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
  write_bytes(lock_path_, lock_text(DEAD_PID, me_.host));
  fs::permissions(dir_.path(), fs::perms::owner_write, fs::perm_options::remove);
  FolderLock lock(dir_.path());
  const LockResult r = lock.acquire();
  // Restored before the checks for the same reason as in the test above: removing the lock file
  // during cleanup needs write access to the folder.
  fs::permissions(dir_.path(), fs::perms::owner_write, fs::perm_options::add);
  EXPECT_EQ(r.state, LockState::failed);
  EXPECT_FALSE(lock.held());
  EXPECT_EQ(read_bytes(lock_path_), lock_text(DEAD_PID, me_.host));
#endif
}

// The file names a live process of this host, which is us, and that would normally mean "held".
// The object that holds the lock must recognize it as its own and leave the file as it is.
TEST_F(FolderLockTest, AcquiringTwiceKeepsTheSameLock) {
  FolderLock lock(dir_.path());
  ASSERT_TRUE(lock.acquire().acquired());
  const std::string first = read_bytes(lock_path_);
  ASSERT_TRUE(lock.acquire().acquired());
  EXPECT_EQ(read_bytes(lock_path_), first);
}

// Ownership belongs to the FolderLock object and not to the process: a second object is refused
// although the PID in the file is its own. It gets the folder only after the first one releases
// it.
TEST_F(FolderLockTest, ASecondLockOfThisProcessIsHeldOut) {
  FolderLock first(dir_.path());
  ASSERT_TRUE(first.acquire().acquired());
  FolderLock second(dir_.path());
  const LockResult r = second.acquire();
  EXPECT_EQ(r.state, LockState::held);
  ASSERT_TRUE(r.holder);
  EXPECT_EQ(r.holder->pid, me_.pid);
  first.release();
  EXPECT_TRUE(second.acquire().acquired());
}

TEST_F(FolderLockTest, ReleaseRemovesTheFileOnceAndTheFolderIsFreeAgain) {
  FolderLock lock(dir_.path());
  ASSERT_TRUE(lock.acquire().acquired());
  lock.release();
  EXPECT_FALSE(lock.held());
  EXPECT_FALSE(fs::exists(lock_path_));
  // A second release must do nothing, as the destructor will also run after an explicit release.
  lock.release();
  EXPECT_FALSE(fs::exists(lock_path_));
  EXPECT_EQ(lock.check(), FolderLock::Check::no);
  FolderLock other(dir_.path());
  EXPECT_TRUE(other.acquire().acquired());
}

TEST_F(FolderLockTest, TheDestructorReleasesAndAMoveKeepsTheLock) {
  {
    FolderLock lock(dir_.path());
    ASSERT_TRUE(lock.acquire().acquired());
    // From here `moved` owns the lock and `lock` no longer does, though both live to the end of
    // the block. The file must last as long as the new owner and be gone once the block ends.
    FolderLock moved = std::move(lock);
    EXPECT_TRUE(moved.held());
    EXPECT_EQ(moved.check(), FolderLock::Check::yes);
    EXPECT_TRUE(fs::exists(lock_path_));
  }
  EXPECT_FALSE(fs::exists(lock_path_));
}

#ifdef _WIN32
// On Windows the holder keeps the others out through the file itself, so both removing and
// overwriting it must fail while the lock is held. The content is read again because that, not the
// outcome of the write, shows whether anything changed.
TEST_F(FolderLockTest, AHeldLockCannotBeRemovedOrOverwritten) {
  FolderLock lock(dir_.path());
  ASSERT_TRUE(lock.acquire().acquired());
  const std::string mine = read_bytes(lock_path_);
  std::error_code ec;
  EXPECT_FALSE(fs::remove(lock_path_, ec));
  EXPECT_TRUE(ec);
  write_bytes(lock_path_, "someone else\n");
  EXPECT_EQ(read_bytes(lock_path_), mine);
  EXPECT_EQ(lock.check(), FolderLock::Check::yes);
}
#else
// Here a file can be removed while a process has it open, so a held lock can vanish unnoticed.
// check() must therefore look at what is in the folder now, and release() must make sure that the
// file is still its own before it removes it.
TEST_F(FolderLockTest, ALockFoundGoneIsSaidAndAReplacementIsNotRemoved) {
  FolderLock lock(dir_.path());
  ASSERT_TRUE(lock.acquire().acquired());
  fs::remove(lock_path_);
  EXPECT_EQ(lock.check(), FolderLock::Check::no);
  // Another writer took the free folder meanwhile: release leaves its lock.
  write_bytes(lock_path_, lock_text(4242, "FAR-AWAY-PC"));
  lock.release();
  EXPECT_EQ(read_bytes(lock_path_), lock_text(4242, "FAR-AWAY-PC"));
}

// Acquiring twice normally keeps the existing lock. If acquire relied on its earlier success
// alone, it would report the folder as ours here with no file to keep other writers out.
TEST_F(FolderLockTest, AcquireAfterTheLockWasRemovedTakesTheFolderAnew) {
  FolderLock lock(dir_.path());
  ASSERT_TRUE(lock.acquire().acquired());
  fs::remove(lock_path_);
  ASSERT_TRUE(lock.acquire().acquired());
  EXPECT_EQ(lock.check(), FolderLock::Check::yes);
  ASSERT_TRUE(parse_lock(read_bytes(lock_path_)).holder);
}
#endif

// The file name is what writers compete for, so two names in one folder give two independent
// locks, even within one process.
TEST_F(FolderLockTest, AnotherFileNameGivesAnotherLock) {
  FolderLock data(dir_.path());
  FolderLock other(dir_.path(), ".other.lock");
  EXPECT_TRUE(data.acquire().acquired());
  EXPECT_TRUE(other.acquire().acquired());
  EXPECT_EQ(names_in(dir_.path()), (std::set<std::string>{".kaldo8.lock", ".other.lock"}));
}

// One lock object goes through all the refusals in turn, each time with new content in its place,
// and finally acquires. This works only because a refused attempt leaves the object free to try
// again. The acquiring step has to come last, since after it the file is ours.
TEST_F(FolderLockTest, TheUserIsToldWhoHoldsTheFolderInTheirLanguage) {
  const std::string folder = path_to_utf8(dir_.path());
  FolderLock lock(dir_.path());

  write_bytes(lock_path_, lock_text(4242, "CHLODNIA-2"));
  LockResult r = lock.acquire();
  EXPECT_EQ(lock_refusal_text("EN", r, lock.path()),
            "The folder " + folder +
                " is in use by the logger on the computer CHLODNIA-2 (user someone) — nothing is "
                "saved here");
  EXPECT_EQ(lock_refusal_text("PL", r, lock.path()),
            "Folder " + folder +
                " jest zajęty przez program na komputerze CHLODNIA-2 (użytkownik someone) — dane "
                "nie są tu zapisywane");
  // A user isn't required in a lock, so the text must show a dash in its place rather than empty
  // brackets.
  write_bytes(lock_path_, "KALDO8 lock\npid=4242\nhost=CHLODNIA-2\n");
  r = lock.acquire();
  EXPECT_THAT(lock_refusal_text("EN", r, lock.path()), ::testing::HasSubstr("(user —)"));

  write_bytes(lock_path_, "garbage\n");
  r = lock.acquire();
  EXPECT_EQ(lock_refusal_text("EN", r, lock.path()),
            "The lock file " + path_to_utf8(lock_path_) +
                " is damaged or not the program's own — nothing is saved here. Delete it if no "
                "other logger writes to this folder");

  // The folder doesn't exist, so the attempt ends as `failed`. There is no holder to name then,
  // and the system's own message is passed on.
  FolderLock unplugged(dir_.path() / "unplugged");
  r = unplugged.acquire();
  EXPECT_EQ(lock_refusal_text("EN", r, unplugged.path()), "Save error: " + r.message);

  write_bytes(lock_path_, lock_text(DEAD_PID, "PC-1"));
  EXPECT_EQ(lock_taken_over_text("EN", lock.acquire()), "");  // another host: not taken over
  write_bytes(lock_path_, lock_text(DEAD_PID, me_.host));
  r = lock.acquire();
  // The two texts exclude each other: an acquired result gives no refusal, and a refused one gives
  // no takeover notice.
  EXPECT_EQ(lock_refusal_text("EN", r, lock.path()), "");
  EXPECT_EQ(lock_taken_over_text("EN", r),
            "The folder was taken over from a logger that ended without closing (computer " +
                me_.host + ", process " + std::to_string(DEAD_PID) + ")");
  EXPECT_EQ(lock_taken_over_text("EN", lock.acquire()), "") << "already ours: nothing to say";
}

// --- the text -------------------------------------------------------------------

TEST(LockText, RoundTripsAndReadsWhatALaterVersionMayWrite) {
  LockHolder h;
  h.pid = 123456;
  h.host = "Chłodnia-1";
  h.user = "Jürgen";
  h.since = std::chrono::sys_days(std::chrono::year(2026) / 12 / 31) + std::chrono::hours(23) +
            std::chrono::minutes(59) + std::chrono::seconds(58);
  h.process_start = "l:abc:99";
  const std::string text = format_lock(h);
  EXPECT_EQ(text,
            "KALDO8 lock\npid=123456\nhost=Chłodnia-1\nuser=Jürgen\nsince=2026-12-31T23:59:58Z\n"
            "start=l:abc:99\n");
  EXPECT_EQ(parse_lock(text).holder, h);

  // Puts an unknown key between the PID and the host. It must be skipped, so that a field added
  // later doesn't lock older programs out. Only a line without any "=" counts as damage.
  std::string later = text;
  later.insert(later.find("host="), "colour=blue\n");
  EXPECT_EQ(parse_lock(later).holder, h);

  // Turns each line end into CR LF, as an editor on Windows may do. The CR must not end up in the
  // values, or the host would no longer match.
  std::string windows_lines;
  for (const char c : text) windows_lines += c == '\n' ? std::string("\r\n") : std::string(1, c);
  EXPECT_EQ(parse_lock(windows_lines).holder, h);
}

// A line end inside a value would split it: host "a\nb" would leave a line "b" without "=", and
// the program would call its own lock damaged. Each control character becomes one "?", so
// "x\ry\x01" reads back as "x?y?".
TEST(LockText, ValuesStayOnTheirLine) {
  LockHolder h;
  h.pid = 7;
  h.host = "a\nb";
  h.user = "x\ry\x01";
  const ParsedLock parsed = parse_lock(format_lock(h));
  ASSERT_TRUE(parsed.holder);
  EXPECT_EQ(parsed.holder->host, "a?b");
  EXPECT_EQ(parsed.holder->user, "x?y?");
}

TEST(LockText, OnlyPidAndHostAreNeeded) {
  // The host comes before the PID here, the reverse of what format_lock writes, so the order of
  // the fields must not matter.
  const ParsedLock p = parse_lock("KALDO8 lock\nhost=pc\npid=9\n");
  ASSERT_TRUE(p.holder);
  EXPECT_EQ(p.holder->pid, 9);
  EXPECT_EQ(p.holder->host, "pc");
  EXPECT_TRUE(p.holder->user.empty());
  EXPECT_FALSE(p.holder->since);
  EXPECT_TRUE(p.holder->process_start.empty());
}

TEST(LockText, FieldsThatMakeNoSenseAreDamage) {
  // The PIDs are negative, zero-padded, signed, too large for 64 bits, and missing. The times are
  // a day that doesn't exist, a blank in place of the "T", and an hour past 23.
  for (const char* line : {"pid=-5", "pid=05", "pid=+5", "pid=99999999999999999999",
                           "pid=", "since=2026-02-30T00:00:00Z", "since=2026-01-01 00:00:00",
                           "since=2026-01-01T24:00:00Z", "host="}) {
    SCOPED_TRACE(line);
    std::string text = "KALDO8 lock\npid=9\nhost=pc\n";
    const std::string key = std::string(line).substr(0, std::string(line).find('='));
    // The line replaces the good one of its key, or comes in addition.
    const auto at = text.find(key + "=");
    // The good line has to go because two lines with the same key are damage in themselves, which
    // would hide whether the bad value was noticed. For "pid=-5" the text becomes "KALDO8 lock",
    // "host=pc", "pid=-5". The count includes the line end, so no empty line stays behind. A key
    // such as "since" isn't found and is only appended.
    if (at != std::string::npos) text.erase(at, text.find('\n', at) + 1 - at);
    text += std::string(line) + "\n";
    EXPECT_EQ(parse_lock(text).fault, LockFault::damaged);
  }
}

TEST(LockText, HostsCompareWithoutLetterCase) {
  EXPECT_TRUE(same_host("PC-Chlodnia", "pc-chlodnia"));
  EXPECT_FALSE(same_host("pc-1", "pc-2"));
  // One name being the beginning of the other is not enough; the lengths must agree too.
  EXPECT_FALSE(same_host("pc", "pc1"));
  EXPECT_FALSE(same_host("ł", "Ł"));  // ASCII only: no locale decides
}

// --- other processes ----------------------------------------------------------------

class FolderLockProcesses : public FolderLockTest {
 protected:
  // Starts the helper program on this test's folder and reads its greeting. This shows that the
  // process is running under the PID we know, and it takes the greeting out of the way so that the
  // next line read is the answer to a command. ASSERT macros can't be used here because the
  // function returns a value.
  std::unique_ptr<ChildProcess> start_holder() {
    auto child =
        std::make_unique<ChildProcess>(testing::beside_this_program("folder_lock_holder"),
                                       std::vector<std::string>{path_to_utf8(dir_.path())});
    EXPECT_EQ(child->read_line(), "pid " + std::to_string(child->pid()));
    return child;
  }
};

TEST_F(FolderLockProcesses, ALiveHolderOfThisHostKeepsTheFolderUntilItReleases) {
  auto child = start_holder();
  ASSERT_EQ(child->ask("acquire"), "acquired");

  FolderLock lock(dir_.path());
  LockResult r = lock.acquire();
  ASSERT_EQ(r.state, LockState::held);
  ASSERT_TRUE(r.holder);
  EXPECT_EQ(r.holder->pid, child->pid());
  EXPECT_EQ(r.holder->host, me_.host);
  EXPECT_EQ(r.holder->user, me_.user);
  // Our refused attempt must not have disturbed the lock of its holder.
  EXPECT_EQ(child->ask("check"), "yes");

  ASSERT_EQ(child->ask("release"), "released");
  r = lock.acquire();
  EXPECT_TRUE(r.acquired()) << r.message;
  EXPECT_FALSE(r.holder) << "a released lock is not taken over";
  // The roles are now reversed: the child is refused in the same way and names this process.
  EXPECT_EQ(child->ask("acquire"), "held " + std::to_string(me_.pid) + " " + me_.host);
}

TEST_F(FolderLockProcesses, AHolderThatEndsWithoutReleasingIsTakenOver) {
  auto child = start_holder();
  ASSERT_EQ(child->ask("acquire"), "acquired");
  const std::string its_lock = read_bytes(lock_path_);
  // Ends the child without giving it a chance to release, so its file stays behind, as after a
  // crash.
  child->kill();
  EXPECT_EQ(read_bytes(lock_path_), its_lock);

  FolderLock lock(dir_.path());
  const LockResult r = lock.acquire();
  ASSERT_TRUE(r.acquired()) << r.message;
  // Unlike after an orderly release, the result must name the process whose lock was replaced.
  ASSERT_TRUE(r.holder);
  EXPECT_EQ(r.holder->pid, child->pid());
  EXPECT_EQ(parse_lock(read_bytes(lock_path_)).holder->pid, me_.pid);
}

TEST_F(FolderLockProcesses, OfCopiesStartingTogetherExactlyOneWrites) {
  constexpr int COPIES = 4;
  std::vector<std::unique_ptr<ChildProcess>> copies;
  // All copies are up and have sent their greeting before the first command goes out, so
  // differences in start-up time don't decide the race.
  for (int i = 0; i < COPIES; ++i) copies.push_back(start_holder());
  // Sends to all before reading any answer, so that the attempts can overlap. Using ask() would
  // wait for each answer and run them one after another.
  for (auto& c : copies) c->send("acquire");
  std::vector<std::string> answers;
  for (auto& c : copies) answers.push_back(c->read_line());

  int winner = -1;
  for (int i = 0; i < COPIES; ++i) {
    // Matches the bare word only. "acquired <pid>" would mean that a copy took the folder over
    // from a process it thought dead, while all copies are still running.
    if (answers[i] == "acquired") {
      EXPECT_EQ(winner, -1) << "two copies acquired the folder";
      winner = i;
    }
  }
  ASSERT_NE(winner, -1) << ::testing::PrintToString(answers);
  // The winner is still alive and holds the lock, so each loser must name exactly that process and
  // not merely report a failure.
  const std::string held = "held " + std::to_string(copies[winner]->pid()) + " " + me_.host;
  for (int i = 0; i < COPIES; ++i) {
    if (i != winner) {
      EXPECT_EQ(answers[i], held);
    }
  }
  EXPECT_EQ(names_in(dir_.path()), std::set<std::string>{".kaldo8.lock"});
}

TEST_F(FolderLockProcesses, ACopyStartedWhileWeHoldIsToldItIsUs) {
  FolderLock lock(dir_.path());
  ASSERT_TRUE(lock.acquire().acquired());
  auto child = start_holder();
  EXPECT_EQ(child->ask("acquire"), "held " + std::to_string(me_.pid) + " " + me_.host);
  // A lock file is there, but it is ours. check() asks whether the caller's own lock stands, not
  // whether the folder is locked.
  EXPECT_EQ(child->ask("check"), "no");
}

}  // namespace
}  // namespace kaldo
