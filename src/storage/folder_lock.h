// One writer per folder: a lock file in the folder names the process that
// writes there, so that two computers, two user accounts or two copies of the
// program sharing one data folder never both write into it.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace kaldo {

// Who holds a folder, as its lock file says.
struct LockHolder {
  std::int64_t pid = 0;
  std::string host;  // the holder's host name
  std::string user;  // its user account; may be empty
  // When it took the folder; absent when the file does not say.
  std::optional<std::chrono::sys_seconds> since;
  // When the holder process started, in a form only its own system reads
  // (boot id and start ticks on Linux, the creation time on Windows); empty
  // where the system cannot tell. Tells a dead holder from a new process
  // that was given the same PID.
  std::string process_start;

  bool operator==(const LockHolder&) const = default;
};

// This process as it writes itself into a lock file (no `since`).
LockHolder this_process();

// Host names compare without regard to ASCII case, as Windows names do.
bool same_host(std::string_view a, std::string_view b);

enum class LockState {
  acquired,    // the folder is ours
  held,        // another live writer holds it, or a writer on another host
  unreadable,  // a file at the lock's place that is not a lock we can read
  failed,      // the file system refused (a read-only or missing folder, say)
};

// Why a lock file could not be read.
enum class LockFault {
  none,
  empty,       // no bytes at all
  foreign,     // not a lock file of this program
  damaged,     // ours, but cut short or with a field that makes no sense
  not_a_file,  // a folder, a link or a device in its place
};

struct LockResult {
  LockState state = LockState::failed;
  // held: who holds the folder. acquired: the dead holder whose lock was
  // taken over, when there was one.
  std::optional<LockHolder> holder;
  LockFault fault = LockFault::none;  // unreadable: why
  std::error_code error;              // failed: the system's code
  std::string message;                // failed: its message and the path

  bool acquired() const { return state == LockState::acquired; }
};

// The lock file "<folder>/.kaldo8.lock" (or another name), holding the
// holder's PID, host name, user and start time. It appears complete or not at
// all (written aside, then linked or renamed into place without replacing
// anything), and it stays open while held: locked with flock on POSIX,
// opened sharing reading only on Windows, so that nobody can take over the
// file of a live holder.
//
// A lock of a process of this host that is gone is taken over: the PID names
// no process (kill(pid, 0) fails with ESRCH; OpenProcess finds nothing), or
// it names a process that started at another time than the recorded one (a
// PID given again, after a restart). Where the start time cannot be read
// (POSIX systems other than Linux), a PID that lives counts as the holder.
// A lock of another host is never taken over: that computer may be alive.
// Host names are the identity: two computers with one name look like one,
// and so do a Windows copy run by Wine and a native one on the same machine.
// A lock file that cannot be read is never taken over either: when in doubt,
// nobody writes.
//
// Not thread-safe; one thread uses one FolderLock.
class FolderLock {
 public:
  static constexpr std::string_view FILE_NAME = ".kaldo8.lock";

  // Records where the lock lives; touches nothing.
  explicit FolderLock(std::filesystem::path folder, std::string file_name = std::string(FILE_NAME));
  ~FolderLock();  // release()
  FolderLock(FolderLock&&) noexcept;
  FolderLock& operator=(FolderLock&&) noexcept;
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

  // Takes the folder. Creates no folder: a missing one is `failed`. Held
  // already by this object: acquired again at once. Another FolderLock of
  // this process on the same folder counts as another holder. Never throws.
  LockResult acquire();

  // Gives the folder up: removes the lock file only when its path still
  // names the file this object made. A second call does nothing.
  void release() noexcept;

  bool held() const { return own_ != nullptr; }

  // Whether the lock's path still names the file this object holds (one
  // stat): `no` when it was removed or replaced (the folder deleted, a drive
  // pulled), `unknown` when the system cannot tell. `no` when not held.
  enum class Check { yes, no, unknown };
  Check check() const;

  const std::filesystem::path& path() const { return path_; }

  struct OwnFile;  // the open lock file, per platform
  struct OwnFileCloser {
    void operator()(OwnFile* file) const noexcept;
  };

 private:
  std::filesystem::path folder_;
  std::filesystem::path path_;
  std::string content_;  // what this object wrote
  std::unique_ptr<OwnFile, OwnFileCloser> own_;
};

// --- the lock file's text -----------------------------------------------------------

// "KALDO8 lock" and one "key=value" line each for pid, host, user, since
// (UTC, "2026-05-04T01:12:44Z") and start.
std::string format_lock(const LockHolder& holder);

// The holder a lock file names. Unknown keys are skipped (a later version may
// add some); pid and host must be there. Otherwise the fault.
struct ParsedLock {
  std::optional<LockHolder> holder;
  LockFault fault = LockFault::none;
};
ParsedLock parse_lock(std::string_view bytes);

}  // namespace kaldo
