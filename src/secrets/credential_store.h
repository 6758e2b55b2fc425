// Secrets (the mail password, a broker's password) kept by the operating
// system rather than in settings.json: the Windows Credential Manager, the
// Secret Service of the desktop on Linux, else a file only the user can read.
// Keyed by a service and an account; the secret is opaque bytes (UTF-8 text).
// Nothing here writes a secret to a log, a message or an exception text.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

namespace kaldo {

// The store could not be read or written; the text names the store and the
// system's reason, never the secret.
class CredentialError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class CredentialStore {
 public:
  enum class Kind { windows, secret_service, file, memory };

  virtual ~CredentialStore() = default;
  // Nothing when no secret is kept for them; throws CredentialError.
  virtual std::optional<std::string> read(const std::string& service,
                                          const std::string& account) = 0;
  // Replaces what was kept; throws CredentialError.
  virtual void write(const std::string& service, const std::string& account,
                     const std::string& secret) = 0;
  // Nothing kept afterwards (also when nothing was); throws CredentialError.
  virtual void remove(const std::string& service, const std::string& account) = 0;
  virtual Kind kind() const = 0;
};

// The file fallback: lines of service, account and secret (hex), written
// whole through a synced temporary file, readable and writable by the
// user alone (0600). Also what Linux uses where no Secret Service runs.
std::unique_ptr<CredentialStore> file_credential_store(std::filesystem::path file);

// The system's store: Windows' Credential Manager; on Linux the Secret
// Service when one answers, else the file store at `fallback_file`.
std::unique_ptr<CredentialStore> system_credential_store(std::filesystem::path fallback_file);

// Kept in memory only (tests, and a run with nowhere to keep a secret).
std::unique_ptr<CredentialStore> memory_credential_store();

}  // namespace kaldo
