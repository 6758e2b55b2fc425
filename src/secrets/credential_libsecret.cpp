// Linux: the desktop's Secret Service (GNOME Keyring, KWallet's bridge,
// KeePassXC) through libsecret, else the file store. Whether a service runs
// is asked once, with a lookup that must answer without a prompt.
#include <libsecret/secret.h>

#include <mutex>

#include "secrets/credential_store.h"

namespace kaldo {

namespace {

const SecretSchema* schema() {
  static const SecretSchema s = {"eu.orvik.kaldo8.Credential",
                                 SECRET_SCHEMA_NONE,
                                 {{"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                  {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                  {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
                                 0,
                                 nullptr,
                                 nullptr,
                                 nullptr,
                                 nullptr,
                                 nullptr,
                                 nullptr,
                                 nullptr};
  return &s;
}

[[noreturn]] void fail(const char* what, GError* error) {
  std::string text = std::string("Secret Service: ") + what;
  if (error != nullptr) {
    text += ": ";
    text += error->message;
    g_error_free(error);
  }
  throw CredentialError(text);
}

class SecretServiceStore final : public CredentialStore {
 public:
  std::optional<std::string> read(const std::string& service, const std::string& account) override {
    GError* error = nullptr;
    gchar* secret = secret_password_lookup_sync(
        schema(), nullptr, &error, "service", service.c_str(), "account", account.c_str(), nullptr);
    if (error != nullptr) fail("lookup failed", error);
    if (secret == nullptr) return std::nullopt;
    std::string out(secret);
    secret_password_free(secret);
    return out;
  }

  void write(const std::string& service, const std::string& account,
             const std::string& secret) override {
    GError* error = nullptr;
    const std::string label = service + " (" + account + ")";
    const gboolean ok = secret_password_store_sync(
        schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), secret.c_str(), nullptr, &error,
        "service", service.c_str(), "account", account.c_str(), nullptr);
    if (error != nullptr || !ok) fail("store failed", error);
  }

  void remove(const std::string& service, const std::string& account) override {
    GError* error = nullptr;
    secret_password_clear_sync(schema(), nullptr, &error, "service", service.c_str(), "account",
                               account.c_str(), nullptr);
    if (error != nullptr) fail("removal failed", error);
  }

  Kind kind() const override { return Kind::secret_service; }
};

bool secret_service_answers() {
  // No session bus: libsecret would try to start one and fail slowly.
  if (g_getenv("DBUS_SESSION_BUS_ADDRESS") == nullptr) return false;
  GError* error = nullptr;
  gchar* secret = secret_password_lookup_sync(schema(), nullptr, &error, "service",
                                              "eu.orvik.kaldo8.probe", "account", "probe", nullptr);
  if (secret != nullptr) secret_password_free(secret);
  if (error != nullptr) {
    g_error_free(error);
    return false;
  }
  return true;
}

// Which store it is, found on first use: the asking lookup goes over D-Bus
// and may wait on a slow bus, so it is not paid while the window starts.
class FirstUseStore final : public CredentialStore {
 public:
  explicit FirstUseStore(std::filesystem::path fallback_file)
      : fallback_file_(std::move(fallback_file)) {}

  std::optional<std::string> read(const std::string& service, const std::string& account) override {
    return chosen().read(service, account);
  }
  void write(const std::string& service, const std::string& account,
             const std::string& secret) override {
    chosen().write(service, account, secret);
  }
  void remove(const std::string& service, const std::string& account) override {
    chosen().remove(service, account);
  }
  Kind kind() const override { return chosen().kind(); }

 private:
  CredentialStore& chosen() const {
    std::call_once(once_, [this] {
      if (secret_service_answers())
        store_ = std::make_unique<SecretServiceStore>();
      else
        store_ = file_credential_store(fallback_file_);
    });
    return *store_;
  }

  std::filesystem::path fallback_file_;
  mutable std::once_flag once_;
  mutable std::unique_ptr<CredentialStore> store_;
};

}  // namespace

std::unique_ptr<CredentialStore> system_credential_store(std::filesystem::path fallback_file) {
  // No session bus is known at once; the file store is chosen as before.
  if (g_getenv("DBUS_SESSION_BUS_ADDRESS") == nullptr)
    return file_credential_store(std::move(fallback_file));
  return std::make_unique<FirstUseStore>(std::move(fallback_file));
}

}  // namespace kaldo
