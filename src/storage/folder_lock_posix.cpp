// FolderLock's system side on POSIX: the lock is written to a file of its own
// and hard-linked into place (link fails when the name exists, and the file
// is complete before anyone can see it); where the file system cannot link
// (FAT, some network shares) it is created in place with O_EXCL. The holder
// keeps it open with flock, which a taker must get before it may remove it.
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <utility>
#include <vector>

#include "storage/folder_lock_os.h"

namespace kaldo {

struct FolderLock::OwnFile {
  int fd = -1;
  dev_t dev = 0;
  ino_t ino = 0;
};

void FolderLock::OwnFileCloser::operator()(OwnFile* file) const noexcept {
  if (file->fd >= 0) ::close(file->fd);
  delete file;
}

namespace lock_os {

namespace {

namespace fs = std::filesystem;

std::error_code last_error() { return {errno, std::generic_category()}; }

struct Fd {
  int fd = -1;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
  int release() { return std::exchange(fd, -1); }
};

bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// Up to `max` bytes from the start of the file, and whether there was more.
bool read_from_start(int fd, std::size_t max, std::string& bytes, bool& more) {
  bytes.assign(max + 1, '\0');
  std::size_t got = 0;
  while (got < bytes.size()) {
    const ssize_t n = ::pread(fd, bytes.data() + got, bytes.size() - got, static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  more = got > max;
  bytes.resize(got > max ? max : got);
  return true;
}

// O_NONBLOCK: a FIFO in the lock's place must not hang the open.
int open_existing(const fs::path& path) {
  return ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
}

// flock without waiting: true when we have it or the file system has no
// such locks (then only the PID check guards), false when someone holds it.
bool try_flock(int fd) {
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
  return errno != EWOULDBLOCK && errno != EAGAIN;
}

// The file system cannot make hard links here.
bool cannot_link(int error) {
  return error == EPERM || error == ENOTSUP || error == EOPNOTSUPP || error == ENOSYS ||
         error == EMLINK || error == EXDEV;
}

OwnFilePtr own(int fd) {
  struct stat st {};
  ::fstat(fd, &st);
  return OwnFilePtr(new FolderLock::OwnFile{fd, st.st_dev, st.st_ino});
}

// The file created in place, where no link can be made. A reader may find
// it empty or short for a moment; it looks again before it calls it damaged.
OwnFilePtr create_in_place(const fs::path& path, std::string_view content, std::error_code& error) {
  Fd f{::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644)};
  if (f.fd < 0) {
    error = last_error();
    return nullptr;
  }
  if (!write_all(f.fd, content)) {
    error = last_error();
    ::unlink(path.c_str());
    return nullptr;
  }
  // Only a taker's look at what it judged can hold the new file's lock, and
  // only for a moment.
  for (int i = 0; i < 50 && !try_flock(f.fd); ++i) ::usleep(10000);
  ::fsync(f.fd);
  return own(f.release());
}

#ifdef __linux__
std::string first_line(const char* path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  return line;
}
#endif

}  // namespace

std::int64_t own_pid() { return static_cast<std::int64_t>(::getpid()); }

std::string host_name() {
  char buf[256] = {};
  if (::gethostname(buf, sizeof buf - 1) != 0) return "localhost";
  return buf;
}

std::string user_name() {
  std::vector<char> buf(16384);
  struct passwd pw {};
  struct passwd* found = nullptr;
  if (::getpwuid_r(::geteuid(), &pw, buf.data(), buf.size(), &found) == 0 && found != nullptr)
    return found->pw_name;
  const char* env = std::getenv("USER");
  return env != nullptr ? env : "";
}

std::string process_start(std::int64_t pid) {
#ifdef __linux__
  // The 22nd field of /proc/<pid>/stat is the start in clock ticks since
  // boot; the boot id tells one boot from the next.
  static const std::string boot = first_line("/proc/sys/kernel/random/boot_id");
  if (boot.empty()) return "";
  const std::string stat = first_line(("/proc/" + std::to_string(pid) + "/stat").c_str());
  const std::size_t name_end = stat.rfind(')');
  if (name_end == std::string::npos) return "";
  std::istringstream fields(stat.substr(name_end + 1));
  std::string field;
  for (int i = 3; i <= 22; ++i)
    if (!(fields >> field)) return "";
  return "l:" + boot + ":" + field;
#else
  (void)pid;
  return "";
#endif
}

Alive process_alive(std::int64_t pid) {
  if (pid <= 0 || pid > INT_MAX) return Alive::no;
  if (::kill(static_cast<pid_t>(pid), 0) == 0) return Alive::yes;
  if (errno == ESRCH) return Alive::no;
  return errno == EPERM ? Alive::yes : Alive::unknown;
}

OwnFilePtr create(const fs::path& path, const fs::path& temp, std::string_view content,
                  std::error_code& error) {
  ::unlink(temp.c_str());  // left by a crash of a process with our PID
  Fd f{::open(temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644)};
  if (f.fd < 0) {
    error = last_error();
    return nullptr;
  }
  if (!write_all(f.fd, content)) {
    error = last_error();
    ::unlink(temp.c_str());
    return nullptr;
  }
  ::fsync(f.fd);
  try_flock(f.fd);
  if (::link(temp.c_str(), path.c_str()) == 0) {
    ::unlink(temp.c_str());
    return own(f.release());
  }
  const int link_error = errno;
  ::unlink(temp.c_str());
  if (cannot_link(link_error)) return create_in_place(path, content, error);
  error = std::error_code(link_error, std::generic_category());
  return nullptr;
}

ReadStatus read(const fs::path& path, std::size_t max, std::string& bytes, std::error_code& error) {
  Fd f{open_existing(path)};
  if (f.fd < 0) {
    if (errno == ENOENT) return ReadStatus::missing;
    if (errno == ELOOP) return ReadStatus::not_a_file;
    error = last_error();
    return ReadStatus::error;
  }
  struct stat st {};
  if (::fstat(f.fd, &st) != 0) {
    error = last_error();
    return ReadStatus::error;
  }
  if (!S_ISREG(st.st_mode)) return ReadStatus::not_a_file;
  bool more = false;
  if (!read_from_start(f.fd, max, bytes, more)) {
    error = last_error();
    return ReadStatus::error;
  }
  return more ? ReadStatus::too_large : ReadStatus::ok;
}

Removal remove_unused(const fs::path& path, std::string_view expected, std::error_code& error) {
  Fd f{open_existing(path)};
  if (f.fd < 0) return Removal::changed;
  struct stat st {};
  if (::fstat(f.fd, &st) != 0 || !S_ISREG(st.st_mode)) return Removal::changed;
  if (!try_flock(f.fd)) return Removal::in_use;
  // What we judged is what we remove: not a lock made meanwhile.
  std::string bytes;
  bool more = false;
  if (!read_from_start(f.fd, expected.size(), bytes, more) || more || bytes != expected)
    return Removal::changed;
  struct stat there {};
  if (::stat(path.c_str(), &there) != 0 || there.st_dev != st.st_dev || there.st_ino != st.st_ino)
    return Removal::changed;
  if (::unlink(path.c_str()) != 0) {
    if (errno == ENOENT) return Removal::changed;
    error = last_error();
    return Removal::error;
  }
  return Removal::removed;
}

FolderLock::Check still_ours(const FolderLock::OwnFile& file, const fs::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0)
    return errno == ENOENT || errno == ENOTDIR ? FolderLock::Check::no : FolderLock::Check::unknown;
  return st.st_dev == file.dev && st.st_ino == file.ino ? FolderLock::Check::yes
                                                        : FolderLock::Check::no;
}

void remove_own(FolderLock::OwnFile& file, const fs::path& path,
                std::string_view content) noexcept {
  // Read through our own descriptor: opening the file again and closing that
  // would drop the lock where flock is emulated with fcntl locks (NFS).
  std::string bytes;
  bool more = false;
  if (still_ours(file, path) == FolderLock::Check::yes &&
      read_from_start(file.fd, content.size(), bytes, more) && !more && bytes == content)
    ::unlink(path.c_str());
  ::close(file.fd);
  file.fd = -1;
}

bool passing(const std::error_code&) { return false; }

}  // namespace lock_os

}  // namespace kaldo
