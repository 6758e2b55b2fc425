// A replaced file holds the old bytes or all of the new ones, and a failed
// write leaves no temporary file behind.
#include "common/atomic_file.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <system_error>

#include "common/file_error.h"
#include "test_env.h"

#ifndef _WIN32
#include <sys/resource.h>

#include <csignal>
#endif

namespace kaldo {
namespace {

namespace fs = std::filesystem;
using testing::read_bytes;
using testing::TempDir;
using testing::write_bytes;

// Windows refuses to write or rename onto a folder with "access denied".
#ifdef _WIN32
const std::error_code ONTO_A_FOLDER(5, std::system_category());
const std::error_code NO_FOLDER(3, std::system_category());
#else
const std::error_code ONTO_A_FOLDER = std::make_error_code(std::errc::is_a_directory);
const std::error_code NO_FOLDER = std::make_error_code(std::errc::no_such_file_or_directory);
#endif

std::set<std::string> names_in(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder))
    names.insert(path_to_utf8(entry.path().filename()));
  return names;
}

// `folder` without write permission for the scope. bites() is false where
// the system lets files be made there all the same (root, Windows folders).
class ReadOnlyFolder {
 public:
  explicit ReadOnlyFolder(fs::path folder) : folder_(std::move(folder)) {
    fs::permissions(folder_,
                    fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
  }
  ~ReadOnlyFolder() {
    std::error_code ignored;
    fs::permissions(folder_, fs::perms::owner_write, fs::perm_options::add, ignored);
  }
  ReadOnlyFolder(const ReadOnlyFolder&) = delete;
  ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

  bool bites() const {
    const fs::path try_file = folder_ / "try";
    if (!std::ofstream(try_file, std::ios::binary)) return true;
    std::error_code ignored;
    fs::remove(try_file, ignored);
    return false;
  }

 private:
  fs::path folder_;
};

// The error names `where` with the system's own message.
void expect_error(const std::function<void()>& action, std::error_code code,
                  const fs::path& where) {
  try {
    action();
    ADD_FAILURE() << "no error";
  } catch (const FileError& e) {
    EXPECT_EQ(e.code(), code) << e.what();
    EXPECT_EQ(std::string(e.what()), system_message(code) + ": " + path_to_utf8(where));
  }
}

class AtomicFile : public ::testing::Test {
 protected:
  const TempDir dir_;
  const fs::path target_ = dir_ / "target.bin";
  const fs::path temp_ = dir_ / "target.tmp";
};

TEST_F(AtomicFile, WritesAllTheBytesAndLeavesOnlyTheTarget) {
  const std::string big(3 << 20, 'x');  // more than one write call on Windows
  const struct Case {
    const char* name;
    std::optional<std::string> before;  // the target's bytes, if there is one
    bool stale_temp;                    // a temporary file left by a crash
    std::string bytes;
  } cases[] = {
      {"new file", std::nullopt, false, std::string("\x89PNG\0\r\n", 7)},
      {"replaces a longer file", "older and longer content", false, "new"},
      {"empty bytes", "old", false, ""},
      {"over a stale temporary file", "old", true, "new"},
      {"several megabytes", "old", false, big},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(target_);
    if (c.before) write_bytes(target_, *c.before);
    if (c.stale_temp) write_bytes(temp_, "half a file from a crash, longer than the new one");
    write_atomically(target_, temp_, c.bytes);
    EXPECT_EQ(read_bytes(target_), c.bytes);
    EXPECT_EQ(names_in(dir_.path()), std::set<std::string>{"target.bin"});
  }
}

// What the files hold when the rename is about to happen.
struct AtRename {
  static inline fs::path temp, target;
  static inline std::string temp_bytes, target_bytes;
  static void look() {
    temp_bytes = read_bytes(temp);
    target_bytes = read_bytes(target);
  }
};

// The rename comes only after the temporary file is complete.
TEST_F(AtomicFile, BeforeTheRenameTheTemporaryFileIsCompleteAndTheTargetUntouched) {
  write_bytes(target_, "old");
  AtRename::temp = temp_;
  AtRename::target = target_;
  write_atomically(target_, temp_, "new bytes", AtRename::look);
  EXPECT_EQ(AtRename::temp_bytes, "new bytes");
  EXPECT_EQ(AtRename::target_bytes, "old");
  EXPECT_EQ(read_bytes(target_), "new bytes");
}

// After any failure the target is as it was, and nothing of the write is
// left; what was there before and is not ours stays.
TEST_F(AtomicFile, FailuresNameTheStepAndLeaveTheTargetAsItWas) {
  const struct Case {
    const char* name;
    std::function<void()> setup;
    fs::path target;
    fs::path temp;
    std::error_code code;
    fs::path where;
    std::set<std::string> left;  // the folder's names afterwards
  } cases[] = {
      {"target is a folder",
       [&] { write_bytes(dir_ / "target.bin" / "keep", "x"); },
       target_,
       temp_,
       ONTO_A_FOLDER,
       target_,
       {"target.bin"}},
      {"temporary file's name is a folder",
       [&] {
         write_bytes(target_, "old");
         write_bytes(temp_ / "keep", "x");
       },
       target_,
       temp_,
       ONTO_A_FOLDER,
       temp_,
       {"target.bin", "target.tmp"}},
      {"folder missing",
       [] {},
       dir_ / "missing" / "target.bin",
       dir_ / "missing" / "target.tmp",
       NO_FOLDER,
       dir_ / "missing" / "target.tmp",
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(target_);
    fs::remove_all(temp_);
    c.setup();
    const bool had_file = fs::is_regular_file(c.target);
    const std::string before = had_file ? read_bytes(c.target) : "";
    expect_error([&] { write_atomically(c.target, c.temp, "new"); }, c.code, c.where);
    EXPECT_EQ(names_in(dir_.path()), c.left);
    if (had_file) {
      EXPECT_EQ(read_bytes(c.target), before);
    }
    if (fs::is_directory(c.target)) {
      EXPECT_TRUE(fs::exists(c.target / "keep"));
    }
    if (fs::is_directory(c.temp)) {
      EXPECT_TRUE(fs::exists(c.temp / "keep"));
    }
  }
}

TEST_F(AtomicFile, AReadOnlyFolderRefusesTheTemporaryFileAndKeepsTheTarget) {
  write_bytes(target_, "old");
  const ReadOnlyFolder read_only(dir_.path());
  if (!read_only.bites()) GTEST_SKIP() << "this system lets files be made in a read-only folder";
  expect_error([&] { write_atomically(target_, temp_, "new"); },
               std::make_error_code(std::errc::permission_denied), temp_);
  EXPECT_EQ(read_bytes(target_), "old");
  EXPECT_EQ(names_in(dir_.path()), std::set<std::string>{"target.bin"});
}

#ifndef _WIN32
// A write that fails half-way (here: past the process's file size limit,
// which binds root as well) removes the temporary file it had begun.
TEST_F(AtomicFile, AWriteThatFailsHalfWayRemovesItsTemporaryFile) {
  write_bytes(target_, "old");
  rlimit before{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
  rlimit small = before;
  small.rlim_cur = 1024;
  const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  std::optional<FileError> error;
  try {
    write_atomically(target_, temp_, std::string(4096, 'x'));
  } catch (const FileError& e) {
    error = e;
  }
  setrlimit(RLIMIT_FSIZE, &before);
  std::signal(SIGXFSZ, old_handler);
  ASSERT_TRUE(error) << "no error";
  EXPECT_EQ(error->code(), std::make_error_code(std::errc::file_too_large));
  EXPECT_EQ(std::string(error->what()), system_message(error->code()) + ": " + path_to_utf8(temp_));
  EXPECT_EQ(read_bytes(target_), "old");
  EXPECT_EQ(names_in(dir_.path()), std::set<std::string>{"target.bin"});
}
#endif

TEST(WriteTest, CreatesTheFolderAndLeavesItAsItWas) {
  const TempDir dir;
  const fs::path folder = dir / "new" / "folder";
  write_test(folder);
  EXPECT_TRUE(fs::is_directory(folder));
  EXPECT_TRUE(fs::is_empty(folder));

  // A probe left by an older run goes too; the folder's own files stay.
  write_bytes(folder / ".orvik_write_test", "stale");
  write_bytes(folder / "KALDO8_2026-01-31.csv", "rows");
  write_test(folder);
  EXPECT_EQ(names_in(folder), std::set<std::string>{"KALDO8_2026-01-31.csv"});
  EXPECT_EQ(read_bytes(folder / "KALDO8_2026-01-31.csv"), "rows");
}

// Folders in the way are not ours to remove; the probe's temporary name is
// never shown.
TEST(WriteTest, FailuresNameTheFolderOrTheProbeAndLeaveNothingBehind) {
  const TempDir dir;
  const struct Case {
    const char* name;
    std::function<void()> setup;
    fs::path folder;
    std::error_code code;
    fs::path where;
    std::set<std::string> left;  // the folder's names afterwards, each a folder holding "keep"
  } cases[] = {
      {"folder under a regular file",
       [&] { write_bytes(dir / "plain", "x"); },
       dir / "plain" / "data",
       std::make_error_code(std::errc::not_a_directory),
       dir / "plain" / "data",
       {}},
      {"the probe's name is a folder",
       [&] { write_bytes(dir / "a" / ".orvik_write_test" / "keep", "x"); },
       dir / "a",
       ONTO_A_FOLDER,
       dir / "a" / ".orvik_write_test",
       {".orvik_write_test"}},
      {"the probe's temporary name is a folder",
       [&] { write_bytes(dir / "b" / ".orvik_write_test.tmp" / "keep", "x"); },
       dir / "b",
       ONTO_A_FOLDER,
       dir / "b" / ".orvik_write_test",
       {".orvik_write_test.tmp"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.setup();
    expect_error([&] { write_test(c.folder); }, c.code, c.where);
    if (!fs::is_directory(c.folder)) continue;
    EXPECT_EQ(names_in(c.folder), c.left);
    for (const std::string& name : c.left) EXPECT_TRUE(fs::exists(c.folder / name / "keep"));
  }
}

TEST(WriteTest, AReadOnlyFolderIsRefusedNamingTheProbe) {
  const TempDir dir;
  const fs::path folder = dir / "data";
  fs::create_directories(folder);
  const ReadOnlyFolder read_only(folder);
  if (!read_only.bites()) GTEST_SKIP() << "this system lets files be made in a read-only folder";
  expect_error([&] { write_test(folder); }, std::make_error_code(std::errc::permission_denied),
               folder / ".orvik_write_test");
  EXPECT_TRUE(fs::is_empty(folder));
}

}  // namespace
}  // namespace kaldo
