// FolderLock's system side on Windows: the lock is written to a file of its
// own and renamed into place without replacing (MoveFileEx fails when the
// name exists), so it is complete before anyone can see it. The holder keeps
// it open sharing reading only: anyone may read it, but while the holder
// lives nobody, on this computer or through a file server, can remove or
// change the file, and a taker that can open it for deleting knows nobody
// holds it.
#include <thread>
#include <utility>

#include "common/file_error.h"
#include "common/windows_api.h"
#include "storage/folder_lock_os.h"

namespace kaldo {

struct FolderLock::OwnFile {
  HANDLE handle = INVALID_HANDLE_VALUE;  // none when it could not be opened
};

void FolderLock::OwnFileCloser::operator()(OwnFile* file) const noexcept {
  if (file->handle != INVALID_HANDLE_VALUE) CloseHandle(file->handle);
  delete file;
}

namespace lock_os {

namespace {

namespace fs = std::filesystem;

constexpr DWORD SHARE_ALL = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

std::error_code win32_error(DWORD code) { return {static_cast<int>(code), std::system_category()}; }

struct Handle {
  HANDLE h = INVALID_HANDLE_VALUE;
  ~Handle() {
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
  }
  bool ok() const { return h != INVALID_HANDLE_VALUE; }
};

std::string utf8(const wchar_t* text) { return path_to_utf8(fs::path(std::wstring(text))); }

// Up to `max` bytes from the start of the file, and whether there was more.
bool read_from_start(HANDLE h, std::size_t max, std::string& bytes, bool& more) {
  LARGE_INTEGER zero{};
  if (!SetFilePointerEx(h, zero, nullptr, FILE_BEGIN)) return false;
  bytes.assign(max + 1, '\0');
  std::size_t got = 0;
  while (got < bytes.size()) {
    DWORD n = 0;
    if (!ReadFile(h, bytes.data() + got, static_cast<DWORD>(bytes.size() - got), &n, nullptr))
      return false;
    if (n == 0) break;
    got += n;
  }
  more = got > max;
  bytes.resize(got > max ? max : got);
  return true;
}

bool file_index(HANDLE h, BY_HANDLE_FILE_INFORMATION& info) {
  return GetFileInformationByHandle(h, &info) != 0;
}

bool delete_through(HANDLE h) {
  FILE_DISPOSITION_INFO info{TRUE};
  return SetFileInformationByHandle(h, FileDispositionInfo, &info, sizeof info) != 0;
}

}  // namespace

std::int64_t own_pid() { return static_cast<std::int64_t>(GetCurrentProcessId()); }

std::string host_name() {
  wchar_t buf[256] = {};
  DWORD n = 255;
  if (GetComputerNameExW(ComputerNameDnsHostname, buf, &n) && n > 0) return utf8(buf);
  n = 255;
  if (GetComputerNameW(buf, &n) && n > 0) return utf8(buf);
  return "localhost";
}

std::string user_name() {
  wchar_t buf[257] = {};
  DWORD n = 257;
  return GetUserNameW(buf, &n) ? utf8(buf) : std::string();
}

std::string process_start(std::int64_t pid) {
  if (pid <= 0 || pid > 0xFFFFFFFFLL) return "";
  const bool self = static_cast<DWORD>(pid) == GetCurrentProcessId();
  HANDLE h = self ? GetCurrentProcess()
                  : OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
  if (h == nullptr) return "";
  FILETIME created{}, exited{}, kernel{}, user{};
  const BOOL got = GetProcessTimes(h, &created, &exited, &kernel, &user);
  if (!self) CloseHandle(h);
  if (!got) return "";
  const unsigned long long t =
      (static_cast<unsigned long long>(created.dwHighDateTime) << 32) | created.dwLowDateTime;
  return "w:" + std::to_string(t);
}

Alive process_alive(std::int64_t pid) {
  if (pid <= 0 || pid > 0xFFFFFFFFLL) return Alive::no;
  HANDLE h =
      OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE, FALSE, static_cast<DWORD>(pid));
  if (h == nullptr) {
    const DWORD error = GetLastError();
    if (error == ERROR_INVALID_PARAMETER) return Alive::no;  // no such process
    return error == ERROR_ACCESS_DENIED ? Alive::yes : Alive::unknown;
  }
  // A handle may still name a process that has ended.
  const DWORD wait = WaitForSingleObject(h, 0);
  CloseHandle(h);
  if (wait == WAIT_TIMEOUT) return Alive::yes;
  return wait == WAIT_OBJECT_0 ? Alive::no : Alive::unknown;
}

OwnFilePtr create(const fs::path& path, const fs::path& temp, std::string_view content,
                  std::error_code& error) {
  DeleteFileW(temp.c_str());  // left by a crash of a process with our PID
  {
    Handle t{CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                         nullptr)};
    if (!t.ok()) {
      error = win32_error(GetLastError());
      return nullptr;
    }
    DWORD written = 0;
    const BOOL wrote =
        WriteFile(t.h, content.data(), static_cast<DWORD>(content.size()), &written, nullptr);
    if (!wrote || written != content.size()) {
      error = win32_error(wrote ? ERROR_WRITE_FAULT : GetLastError());
      CloseHandle(std::exchange(t.h, INVALID_HANDLE_VALUE));
      DeleteFileW(temp.c_str());
      return nullptr;
    }
    FlushFileBuffers(t.h);
  }
  if (!MoveFileExW(temp.c_str(), path.c_str(), MOVEFILE_WRITE_THROUGH)) {
    const DWORD e = GetLastError();
    DeleteFileW(temp.c_str());
    error = e == ERROR_ALREADY_EXISTS || e == ERROR_FILE_EXISTS
                ? std::make_error_code(std::errc::file_exists)
                : win32_error(e);
    return nullptr;
  }
  // The file is ours by its name and PID from here; the handle guards it
  // against removal. A scanner that has it open for a moment delays that.
  OwnFilePtr own(new FolderLock::OwnFile);
  for (int i = 0; i < 50; ++i) {
    own->handle = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (own->handle != INVALID_HANDLE_VALUE || GetLastError() != ERROR_SHARING_VIOLATION) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return own;
}

ReadStatus read(const fs::path& path, std::size_t max, std::string& bytes, std::error_code& error) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD e = GetLastError();
    if (e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND) return ReadStatus::missing;
    error = win32_error(e);
    return ReadStatus::error;
  }
  if (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT))
    return ReadStatus::not_a_file;
  Handle f{CreateFileW(path.c_str(), GENERIC_READ, SHARE_ALL, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, nullptr)};
  if (!f.ok()) {
    const DWORD e = GetLastError();
    if (e == ERROR_FILE_NOT_FOUND) return ReadStatus::missing;
    error = win32_error(e);
    return ReadStatus::error;
  }
  if (GetFileType(f.h) != FILE_TYPE_DISK) return ReadStatus::not_a_file;
  bool more = false;
  if (!read_from_start(f.h, max, bytes, more)) {
    error = win32_error(GetLastError());
    return ReadStatus::error;
  }
  return more ? ReadStatus::too_large : ReadStatus::ok;
}

Removal remove_unused(const fs::path& path, std::string_view expected, std::error_code& error) {
  Handle f{CreateFileW(path.c_str(), GENERIC_READ | DELETE, SHARE_ALL, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr)};
  if (!f.ok()) {
    const DWORD e = GetLastError();
    if (e == ERROR_SHARING_VIOLATION) return Removal::in_use;
    if (e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND) return Removal::changed;
    error = win32_error(e);
    return Removal::error;
  }
  // What we judged is what we remove: not a lock made meanwhile.
  std::string bytes;
  bool more = false;
  if (!read_from_start(f.h, expected.size(), bytes, more) || more || bytes != expected)
    return Removal::changed;
  if (!delete_through(f.h)) {
    error = win32_error(GetLastError());
    return Removal::error;
  }
  return Removal::removed;
}

FolderLock::Check still_ours(const FolderLock::OwnFile& file, const fs::path& path) {
  BY_HANDLE_FILE_INFORMATION mine{}, there{};
  if (file.handle == INVALID_HANDLE_VALUE || !file_index(file.handle, mine))
    return FolderLock::Check::unknown;
  Handle f{CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, SHARE_ALL, nullptr, OPEN_EXISTING,
                       FILE_FLAG_BACKUP_SEMANTICS, nullptr)};
  if (!f.ok()) {
    const DWORD e = GetLastError();
    return e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND ? FolderLock::Check::no
                                                                  : FolderLock::Check::unknown;
  }
  if (!file_index(f.h, there)) return FolderLock::Check::unknown;
  return mine.dwVolumeSerialNumber == there.dwVolumeSerialNumber &&
                 mine.nFileIndexHigh == there.nFileIndexHigh &&
                 mine.nFileIndexLow == there.nFileIndexLow
             ? FolderLock::Check::yes
             : FolderLock::Check::no;
}

void remove_own(FolderLock::OwnFile& file, const fs::path& path,
                std::string_view content) noexcept {
  // Nobody could replace the file while we kept it open, but the drive may
  // have gone and come back. Our handle does not share deleting, so the
  // file goes once it is closed, if it is still what we wrote.
  const bool ours =
      file.handle == INVALID_HANDLE_VALUE || still_ours(file, path) == FolderLock::Check::yes;
  if (file.handle != INVALID_HANDLE_VALUE) CloseHandle(file.handle);
  file.handle = INVALID_HANDLE_VALUE;
  std::error_code ignored;
  if (ours) remove_unused(path, content, ignored);
}

bool passing(const std::error_code& error) {
  // A file that another copy is deleting refuses every open until the last
  // handle to it is closed.
  return error.category() == std::system_category() &&
         (error.value() == ERROR_SHARING_VIOLATION || error.value() == ERROR_ACCESS_DENIED ||
          error.value() == ERROR_LOCK_VIOLATION);
}

}  // namespace lock_os

}  // namespace kaldo
