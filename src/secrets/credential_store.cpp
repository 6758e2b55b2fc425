/*
 * Keeps secrets in a map that lives and dies with the store object. One mutex guards the map, and
 * read, write and remove each hold it for their whole body, so threads can share a store.
 */
#include "secrets/credential_store.h"

#include <map>
#include <mutex>
#include <utility>

namespace kaldo {

namespace {

class MemoryStore final : public CredentialStore {
 public:
  std::optional<std::string> read(const std::string& service, const std::string& account) override {
    std::lock_guard lock(mutex_);
    const auto it = secrets_.find({service, account});
    if (it == secrets_.end()) return std::nullopt;
    return it->second;
  }
  void write(const std::string& service, const std::string& account,
             const std::string& secret) override {
    std::lock_guard lock(mutex_);
    secrets_[{service, account}] = secret;
  }
  void remove(const std::string& service, const std::string& account) override {
    std::lock_guard lock(mutex_);
    // Erasing an absent key does nothing, so removing twice is no error.
    secrets_.erase({service, account});
  }
  Kind kind() const override { return Kind::memory; }

 private:
  std::mutex mutex_;
  std::map<std::pair<std::string, std::string>, std::string> secrets_;
};

}  // namespace

std::unique_ptr<CredentialStore> memory_credential_store() {
  return std::make_unique<MemoryStore>();
}

}  // namespace kaldo
