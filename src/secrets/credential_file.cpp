// The file store. Hex keeps any byte of a secret on one line; it hides
// nothing, the file's permissions do.
#include <cerrno>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "secrets/credential_store.h"

#ifdef _WIN32
#include "common/atomic_file.h"
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace kaldo {

namespace {

namespace fs = std::filesystem;

struct Entry {
  std::string service, account, secret;
};

// Two lowercase digits per byte, high half first: "K" (75) gives "4b". The loop variable is
// unsigned because a negative char would index outside digits.
std::string hex(const std::string& bytes) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string out;
  for (const unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

// Reverses hex: "4b" gives 4 * 16 + 11 = 75. Uppercase digits are refused, as hex never writes
// them.
std::optional<std::string> unhex(const std::string& text) {
  // An even length is also what keeps text[i + 1] within the string below.
  if (text.size() % 2 != 0) return std::nullopt;
  std::string out;
  const auto value = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  for (std::size_t i = 0; i < text.size(); i += 2) {
    const int hi = value(text[i]);
    const int lo = value(text[i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out += static_cast<char>(hi * 16 + lo);
  }
  return out;
}

// Keeps nothing in memory between calls: each operation loads the file afresh. The mutex is held
// over the whole load, change and save, so two threads sharing the store cannot overwrite each
// other's entry.
class FileStore final : public CredentialStore {
 public:
  explicit FileStore(fs::path file) : file_(std::move(file)) {}

  std::optional<std::string> read(const std::string& service, const std::string& account) override {
    std::lock_guard lock(mutex_);
    for (const Entry& e : load())
      if (e.service == service && e.account == account) return e.secret;
    return std::nullopt;
  }

  void write(const std::string& service, const std::string& account,
             const std::string& secret) override {
    std::lock_guard lock(mutex_);
    std::vector<Entry> entries = load();
    bool found = false;
    for (Entry& e : entries)
      if (e.service == service && e.account == account) {
        e.secret = secret;
        found = true;
      }
    if (!found) entries.push_back({service, account, secret});
    save(entries);
  }

  // Removing an absent entry is no error; the file is rewritten all the same.
  void remove(const std::string& service, const std::string& account) override {
    std::lock_guard lock(mutex_);
    std::vector<Entry> entries = load();
    std::erase_if(entries,
                  [&](const Entry& e) { return e.service == service && e.account == account; });
    save(entries);
  }

  Kind kind() const override { return Kind::file; }

 private:
  // A line that does not read is skipped: the others stay usable.
  std::vector<Entry> load() const {
    std::vector<Entry> entries;
    std::error_code ec;
    // A missing file counts as an empty store, and the first write creates it.
    if (!fs::exists(file_, ec)) return entries;
    std::ifstream in(file_, std::ios::binary);
    // Must not return an empty list here: write and remove would then save it over the entries
    // already in the file.
    if (!in) throw CredentialError("credential file cannot be read: " + file_.string());
    std::string line;
    while (std::getline(in, line)) {
      // Splitting at blanks works because hex text contains neither spaces nor line breaks.
      std::istringstream fields(line);
      std::string s, a, v;
      if (!(fields >> s >> a >> v)) continue;
      auto service = unhex(s), account = unhex(a), secret = unhex(v);
      if (service && account && secret) entries.push_back({*service, *account, *secret});
    }
    return entries;
  }

  // Writes the full list to a temporary file beside the real one and then renames it, so the old
  // entries stay in place until the new ones are complete.
  void save(const std::vector<Entry>& entries) const {
    std::string text;
    for (const Entry& e : entries)
      text += hex(e.service) + ' ' + hex(e.account) + ' ' + hex(e.secret) + '\n';
    std::error_code ec;
    fs::create_directories(file_.parent_path(), ec);
    fs::path tmp = file_;
    tmp += ".tmp";
#ifdef _WIN32
    try {
      write_atomically(file_, tmp, text);
    } catch (const std::exception& e) {
      throw CredentialError(e.what());
    }
#else
    // Reads errno first, before building the message can change it.
    const auto fail = [&](const char* what) {
      const std::string reason = std::strerror(errno);
      throw CredentialError(std::string("credential file ") + what + ": " + tmp.string() + ": " +
                            reason);
    };
    // Created for the user alone before a byte is in it.
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) fail("cannot be created");
    // The mode given to open applies only to a file it creates, so fchmod also narrows a leftover
    // temporary file. fsync comes before the rename so that the final name does not point at data
    // not yet on disk.
    if (::fchmod(fd, 0600) != 0 ||
        ::write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size()) ||
        ::fsync(fd) != 0) {
      // close and unlink may set errno themselves, so the cause is kept aside for fail.
      const int saved = errno;
      ::close(fd);
      ::unlink(tmp.c_str());
      errno = saved;
      fail("cannot be written");
    }
    ::close(fd);
    // The rename replaces the old file in one step: a reader finds either the old list or the new
    // one.
    if (::rename(tmp.c_str(), file_.c_str()) != 0) {
      const int saved = errno;
      ::unlink(tmp.c_str());
      errno = saved;
      fail("cannot be replaced");
    }
#endif
  }

  fs::path file_;
  std::mutex mutex_;
};

}  // namespace

// Touches no disk; the file is first looked at when an entry is read, written or removed.
std::unique_ptr<CredentialStore> file_credential_store(std::filesystem::path file) {
  return std::make_unique<FileStore>(std::move(file));
}

}  // namespace kaldo
