/*
 * Runs one shared set of checks, written against the CredentialStore interface, on the in-memory
 * store, the file store and, on Windows, the system store. A store is handed to check_contract(),
 * which leaves two entries behind on purpose, so a caller can reopen the same file and look for
 * them. The FileStore fixture gives each test its own folder and clears it before and after. The
 * remaining tests cover what is special to the file: its mode, an unwritable folder, damaged lines
 * and its use as the fallback system store.
 */
#include "secrets/credential_store.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace kaldo {
namespace {

namespace fs = std::filesystem;

// The same contract for every store a test can reach.
void check_contract(CredentialStore& store) {
  // The store must not hold this entry yet, so a store that outlives the process has to be cleared
  // before the call.
  EXPECT_EQ(store.read("svc", "user@host"), std::nullopt);
  // A line break, a two-byte character and a control byte would break a store that wrote secrets
  // as plain lines of text.
  store.write("svc", "user@host", "pa ss\nwörd\x01");
  store.write("svc", "other@host", "second");
  store.write("mqtt", "user@host", "third");
  EXPECT_EQ(store.read("svc", "user@host"), "pa ss\nwörd\x01");
  store.write("svc", "user@host", "replaced");
  EXPECT_EQ(store.read("svc", "user@host"), "replaced");
  EXPECT_EQ(store.read("mqtt", "user@host"), "third");
  store.remove("svc", "user@host");
  // Removing an entry that was never written must pass quietly, not throw.
  store.remove("svc", "never@kept");
  EXPECT_EQ(store.read("svc", "user@host"), std::nullopt);
  EXPECT_EQ(store.read("svc", "other@host"), "second");
}

TEST(CredentialStore, MemoryStoreKeepsTheContract) {
  auto store = memory_credential_store();
  check_contract(*store);
}

class FileStore : public testing::Test {
 protected:
  // Built when the fixture object is made, which gtest does per test, so the current test's name
  // is already known.
  fs::path folder = testing::TempDir() + "credentials_" +
                    testing::UnitTest::GetInstance()->current_test_info()->name();
  void SetUp() override { fs::remove_all(folder); }
  void TearDown() override { fs::remove_all(folder); }
};

TEST_F(FileStore, KeepsTheContractAcrossInstances) {
  auto store = file_credential_store(folder / "credentials");
  check_contract(*store);
  auto again = file_credential_store(folder / "credentials");
  EXPECT_EQ(again->read("svc", "other@host"), "second");
  EXPECT_EQ(again->read("mqtt", "user@host"), "third");
}

#ifndef _WIN32
TEST_F(FileStore, OnlyTheUserCanReadTheFileAndTheSecretIsNotInItAsText) {
  auto store = file_credential_store(folder / "credentials");
  store->write("svc", "me", "hunter2");
  struct stat st {};
  ASSERT_EQ(::stat((folder / "credentials").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  std::ifstream in(folder / "credentials");
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text.find("hunter2"), std::string::npos);
}

TEST_F(FileStore, AnUnwritableFolderIsAClearErrorAndLeavesWhatWasKept) {
  auto store = file_credential_store(folder / "credentials");
  store->write("svc", "me", "old");
  fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
  // Root may write whatever the mode bits say, so the expected error could not happen there.
  if (::access(folder.c_str(), W_OK) == 0) GTEST_SKIP() << "running as root";
  EXPECT_THROW(store->write("svc", "me", "new"), CredentialError);
  // Write permission has to come back before TearDown(), which deletes what is in the folder.
  fs::permissions(folder, fs::perms::owner_all);
  EXPECT_EQ(store->read("svc", "me"), "old");
}
#endif

#ifdef _WIN32
// The Credential Manager itself (under Wine in the Windows core check).
TEST(CredentialStore, WindowsCredentialManagerKeepsTheContract) {
  auto store = system_credential_store({});
  ASSERT_EQ(store->kind(), CredentialStore::Kind::windows);
  // The Credential Manager keeps entries after the process ends, so those of an interrupted run
  // would fail the first check of the contract.
  for (const char* account : {"user@host", "other@host"}) {
    store->remove("svc", account);
    store->remove("mqtt", account);
  }
  check_contract(*store);
  store->remove("svc", "other@host");
  store->remove("mqtt", "user@host");
}
#endif

#ifndef _WIN32
TEST_F(FileStore, WithoutASessionBusTheSystemStoreIsTheFile) {
  const char* old = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  // A copy is needed because the pointer from getenv() may not survive the unsetenv() below.
  const std::string saved = old != nullptr ? old : "";
  unsetenv("DBUS_SESSION_BUS_ADDRESS");
  auto store = system_credential_store(folder / "credentials");
  if (old != nullptr) setenv("DBUS_SESSION_BUS_ADDRESS", saved.c_str(), 1);
  EXPECT_EQ(store->kind(), CredentialStore::Kind::file);
  store->write("svc", "me", "x");
  EXPECT_TRUE(fs::exists(folder / "credentials"));
}
#endif

TEST_F(FileStore, DamagedLinesAreSkippedAndTheRestReads) {
  auto store = file_credential_store(folder / "credentials");
  store->write("svc", "me", "kept");
  {
    // The inner block closes the stream, so the damaged lines are on disk before the read. They
    // are text that is not hex, an empty line and an odd number of hex digits.
    std::ofstream out(folder / "credentials", std::ios::app);
    out << "zz not hex\n\nabc\n";
  }
  EXPECT_EQ(store->read("svc", "me"), "kept");
}

}  // namespace
}  // namespace kaldo
