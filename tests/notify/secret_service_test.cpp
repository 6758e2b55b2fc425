// The Secret Service store against a real GNOME Keyring, unlocked in a D-Bus
// session of its own (secret_service_run.sh starts both).
#include <gtest/gtest.h>

#include <filesystem>

#include "secrets/credential_store.h"

namespace kaldo {
namespace {

namespace fs = std::filesystem;

TEST(SecretService, AnsweringKeyringKeepsSecretsAndNoFileIsWritten) {
  const fs::path fallback = fs::temp_directory_path() / "kaldo_secret_service_fallback";
  fs::remove(fallback);
  auto store = system_credential_store(fallback);
  ASSERT_EQ(store->kind(), CredentialStore::Kind::secret_service);
  store->remove("svc", "user@host");
  EXPECT_EQ(store->read("svc", "user@host"), std::nullopt);
  store->write("svc", "user@host", "pa ss wörd");
  store->write("svc", "other@host", "second");
  store->write("svc", "user@host", "replaced");
  EXPECT_EQ(store->read("svc", "user@host"), "replaced");
  EXPECT_EQ(store->read("svc", "other@host"), "second");
  // A new store (a new run) finds them in the keyring.
  auto again = system_credential_store(fallback);
  EXPECT_EQ(again->read("svc", "user@host"), "replaced");
  again->remove("svc", "user@host");
  EXPECT_EQ(store->read("svc", "user@host"), std::nullopt);
  EXPECT_FALSE(fs::exists(fallback));
}

}  // namespace
}  // namespace kaldo
