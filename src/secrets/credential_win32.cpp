// Windows: the Credential Manager's generic credentials of the user, one per
// service and account ("<service>/<account>").
#include <windows.h>

// After windows.h, whose types it uses.
#include <wincred.h>

#include <string>

#include "secrets/credential_store.h"

namespace kaldo {

namespace {

// The first call, without a buffer, only counts the UTF-16 units and the second fills them in.
// Empty text returns early because MultiByteToWideChar rejects a length of 0.
std::wstring wide(const std::string& utf8) {
  if (utf8.empty()) return {};
  const int n =
      MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
  return out;
}

[[noreturn]] void fail(const char* what) {
  throw CredentialError(std::string("Credential Manager: ") + what + " (error " +
                        std::to_string(GetLastError()) + ")");
}

// Read, write and remove all build the name here and so meet the same credential; another format
// would no longer find secrets already stored.
std::wstring target(const std::string& service, const std::string& account) {
  return wide(service + "/" + account);
}

class WindowsStore final : public CredentialStore {
 public:
  std::optional<std::string> read(const std::string& service, const std::string& account) override {
    PCREDENTIALW cred = nullptr;
    if (!CredReadW(target(service, account).c_str(), CRED_TYPE_GENERIC, 0, &cred)) {
      // A missing credential is an ordinary answer; other errors go to fail, which reads the same
      // last error again, so no Windows call may come between.
      if (GetLastError() == ERROR_NOT_FOUND) return std::nullopt;
      fail("read failed");
    }
    std::string secret(reinterpret_cast<const char*>(cred->CredentialBlob),
                       cred->CredentialBlobSize);
    // The plain text is wiped once copied and before CredFree, since freed memory keeps its
    // contents until reused.
    SecureZeroMemory(cred->CredentialBlob, cred->CredentialBlobSize);
    CredFree(cred);
    return secret;
  }

  void write(const std::string& service, const std::string& account,
             const std::string& secret) override {
    // The structure takes only pointers, so both strings need to be locals that outlive
    // CredWriteW.
    std::wstring name = target(service, account);
    std::wstring user = wide(account);
    CREDENTIALW cred{};
    cred.Type = CRED_TYPE_GENERIC;
    cred.TargetName = name.data();
    cred.UserName = user.data();
    cred.CredentialBlobSize = static_cast<DWORD>(secret.size());
    cred.CredentialBlob = reinterpret_cast<LPBYTE>(const_cast<char*>(secret.data()));
    // Survives logoff and restart, but does not roam to the user's other computers.
    cred.Persist = CRED_PERSIST_LOCAL_MACHINE;
    if (!CredWriteW(&cred, 0)) fail("write failed");
  }

  void remove(const std::string& service, const std::string& account) override {
    if (!CredDeleteW(target(service, account).c_str(), CRED_TYPE_GENERIC, 0) &&
        GetLastError() != ERROR_NOT_FOUND)
      fail("removal failed");
  }

  Kind kind() const override { return Kind::windows; }
};

}  // namespace

// The fallback path is ignored here.
std::unique_ptr<CredentialStore> system_credential_store(std::filesystem::path) {
  return std::make_unique<WindowsStore>();
}

}  // namespace kaldo
