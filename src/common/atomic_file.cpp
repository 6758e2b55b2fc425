#include "common/atomic_file.h"

#include <system_error>

#include "common/file_error.h"

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <algorithm>
#else
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace kaldo {

namespace {

namespace fs = std::filesystem;

constexpr const char* WRITE_TEST_NAME = ".orvik_write_test";

void remove_quietly(const fs::path& path) {
  std::error_code ignored;
  fs::remove(path, ignored);
}

#ifdef _WIN32

FileError win32_error(DWORD code, const fs::path& path) {
  return FileError(std::error_code(static_cast<int>(code), std::system_category()), path);
}

// Creates `temp` (or empties it), writes all of `bytes` and flushes them to
// the device; a `temp` that was created is removed again on failure.
void write_synced(const fs::path& temp, std::string_view bytes) {
  HANDLE h = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) throw win32_error(GetLastError(), temp);
  DWORD error = 0;
  while (!bytes.empty() && error == 0) {
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 20));
    DWORD written = 0;
    if (!WriteFile(h, bytes.data(), chunk, &written, nullptr))
      error = GetLastError();
    else if (written == 0)
      error = ERROR_WRITE_FAULT;
    else
      bytes.remove_prefix(written);
  }
  if (error == 0 && !FlushFileBuffers(h)) error = GetLastError();
  if (!CloseHandle(h) && error == 0) error = GetLastError();
  if (error != 0) {
    remove_quietly(temp);
    throw win32_error(error, temp);
  }
}

void replace(const fs::path& temp, const fs::path& target) {
  if (!MoveFileExW(temp.c_str(), target.c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    throw win32_error(GetLastError(), target);
}

// Windows gives programs no way to sync a folder; write-through on the move
// is what it offers.
void sync_folder(const fs::path&) {}

#else

FileError errno_error(int code, const fs::path& path) {
  return FileError(std::error_code(code, std::generic_category()), path);
}

// What fsync answers where the file system has no way to sync; the data is
// written all the same.
bool cannot_sync(int code) { return code == EINVAL || code == ENOTSUP; }

// Creates `temp` (or empties it), writes all of `bytes` and syncs them to the
// device; a `temp` that was opened is removed again on failure.
void write_synced(const fs::path& temp, std::string_view bytes) {
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) throw errno_error(errno, temp);
  int error = 0;
  while (!bytes.empty() && error == 0) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n > 0)
      bytes.remove_prefix(static_cast<std::size_t>(n));
    else if (n == 0)
      error = EIO;
    else if (errno != EINTR)
      error = errno;
  }
  if (error == 0 && ::fsync(fd) != 0 && !cannot_sync(errno)) error = errno;
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error != 0) {
    remove_quietly(temp);
    throw errno_error(error, temp);
  }
}

void replace(const fs::path& temp, const fs::path& target) {
  if (::rename(temp.c_str(), target.c_str()) != 0) throw errno_error(errno, target);
}

// Puts the folder's new entry on the device. A folder that cannot be opened
// for this still holds the new file.
void sync_folder(const fs::path& folder) {
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return;
  const int error = ::fsync(dir) != 0 && !cannot_sync(errno) ? errno : 0;
  ::close(dir);
  if (error != 0) throw errno_error(error, folder);
}

#endif

}  // namespace

void write_atomically(const fs::path& target, const fs::path& temp, std::string_view bytes,
                      void (*before_rename)()) {
  write_synced(temp, bytes);
  try {
    if (before_rename != nullptr) before_rename();
    replace(temp, target);
  } catch (...) {
    remove_quietly(temp);
    throw;
  }
  const fs::path folder = target.parent_path();
  sync_folder(folder.empty() ? fs::path(".") : folder);
}

void write_test(const fs::path& folder) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) throw FileError(ec, folder);
  const fs::path probe = folder / WRITE_TEST_NAME;
  fs::path temp = probe;
  temp += ".tmp";
  try {
    write_atomically(probe, temp, "ok");
  } catch (const FileError& e) {
    // A failed folder sync comes after the rename: the probe is there then.
    if (fs::is_regular_file(fs::symlink_status(probe, ec))) remove_quietly(probe);
    // The user knows the probe's name, not its temporary one.
    throw FileError(e.code(), probe);
  }
  fs::remove(probe, ec);
  if (ec) throw FileError(ec, probe);
}

}  // namespace kaldo
