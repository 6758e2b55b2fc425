#include "storage/file_ops.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <system_error>

#include "common/file_error.h"
#include "storage/file_faults.h"

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <io.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace kaldo::file_ops {

#ifdef _WIN32

namespace {

FileError last_error(const std::filesystem::path& path) {
  return FileError(std::error_code(static_cast<int>(GetLastError()), std::system_category()), path);
}

HANDLE open_attributes(const std::filesystem::path& path, DWORD access) {
  return CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                     nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

}  // namespace

std::FILE* open(const std::filesystem::path& path, const char* mode) {
  wchar_t wide_mode[8] = {};
  for (int i = 0; i < 7 && mode[i] != '\0'; ++i) wide_mode[i] = static_cast<wchar_t>(mode[i]);
  return _wfopen(path.c_str(), wide_mode);
}

std::int64_t length(std::FILE* fp) { return _filelengthi64(_fileno(fp)); }

namespace {

bool system_truncate(std::FILE* fp, std::int64_t size) {
  const errno_t error = _chsize_s(_fileno(fp), size);
  if (error != 0) errno = error;
  return error == 0;
}

bool system_commit(std::FILE* fp) { return _commit(_fileno(fp)) == 0; }

std::optional<FileId> id_of(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (handle == INVALID_HANDLE_VALUE || !GetFileInformationByHandle(handle, &info))
    return std::nullopt;
  return FileId{info.dwVolumeSerialNumber,
                (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

}  // namespace

std::optional<FileId> file_id(std::FILE* fp) {
  return id_of(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(fp))));
}

namespace {

std::optional<std::uint64_t> system_device_of(const std::filesystem::path& path) {
  HANDLE handle = open_attributes(path, FILE_READ_ATTRIBUTES);
  const std::optional<FileId> id = id_of(handle);
  if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
  if (!id) return std::nullopt;
  return id->volume;
}

}  // namespace

StillThere still_there(const FileId& id, const std::filesystem::path& path) {
  HANDLE handle = open_attributes(path, FILE_READ_ATTRIBUTES);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? StillThere::no
                                                                          : StillThere::unknown;
  }
  const std::optional<FileId> there = id_of(handle);
  CloseHandle(handle);
  if (!there) return StillThere::unknown;
  return *there == id ? StillThere::yes : StillThere::no;
}

void copy_times_and_mode(const std::filesystem::path& from, const std::filesystem::path& to) {
  FILETIME accessed{};
  FILETIME modified{};
  HANDLE src = open_attributes(from, FILE_READ_ATTRIBUTES);
  if (src == INVALID_HANDLE_VALUE) throw last_error(from);
  const BOOL got = GetFileTime(src, nullptr, &accessed, &modified);
  const DWORD get_error = GetLastError();
  CloseHandle(src);
  if (!got) {
    SetLastError(get_error);
    throw last_error(from);
  }
  HANDLE dst = open_attributes(to, FILE_WRITE_ATTRIBUTES);
  if (dst == INVALID_HANDLE_VALUE) throw last_error(to);
  const BOOL set = SetFileTime(dst, nullptr, &accessed, &modified);
  const DWORD set_error = GetLastError();
  CloseHandle(dst);
  if (!set) {
    SetLastError(set_error);
    throw last_error(to);
  }
  // Windows keeps only the read-only bit; permissions() maps it.
  std::error_code ec;
  const auto perms = std::filesystem::status(from, ec).permissions();
  if (ec) throw FileError(ec, from);
  std::filesystem::permissions(to, perms, std::filesystem::perm_options::replace, ec);
  if (ec) throw FileError(ec, to);
}

#else

std::FILE* open(const std::filesystem::path& path, const char* mode) {
  return std::fopen(path.c_str(), mode);
}

std::int64_t length(std::FILE* fp) {
  struct stat st {};
  if (fstat(fileno(fp), &st) != 0) return -1;
  return static_cast<std::int64_t>(st.st_size);
}

namespace {

bool system_truncate(std::FILE* fp, std::int64_t size) {
  return ftruncate(fileno(fp), static_cast<off_t>(size)) == 0;
}

bool system_commit(std::FILE* fp) { return fsync(fileno(fp)) == 0; }

std::optional<std::uint64_t> system_device_of(const std::filesystem::path& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return std::nullopt;
  return static_cast<std::uint64_t>(st.st_dev);
}

}  // namespace

std::optional<FileId> file_id(std::FILE* fp) {
  struct stat st {};
  if (fstat(fileno(fp), &st) != 0) return std::nullopt;
  return FileId{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

StillThere still_there(const FileId& id, const std::filesystem::path& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0)
    return errno == ENOENT || errno == ENOTDIR ? StillThere::no : StillThere::unknown;
  const FileId there{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
  return there == id ? StillThere::yes : StillThere::no;
}

void copy_times_and_mode(const std::filesystem::path& from, const std::filesystem::path& to) {
  struct stat st {};
  if (stat(from.c_str(), &st) != 0) throw FileError::from_errno(from);
  const struct timespec times[2] = {st.st_atim, st.st_mtim};
  if (utimensat(AT_FDCWD, to.c_str(), times, 0) != 0) throw FileError::from_errno(to);
  if (chmod(to.c_str(), st.st_mode & 07777) != 0) throw FileError::from_errno(to);
}

#endif

std::function<std::optional<Fault>(Operation, std::size_t)> fault_hook;
std::function<std::optional<std::uint64_t>(const std::filesystem::path&,
                                           std::optional<std::uint64_t>)>
    device_hook;

namespace {

// The fault a test asked for, if any, with errno set to it.
std::optional<Fault> injected(Operation what, std::size_t size = 0) {
  if (!fault_hook) return std::nullopt;
  std::optional<Fault> fault = fault_hook(what, size);
  if (fault) errno = fault->error;
  return fault;
}

}  // namespace

std::size_t write(std::FILE* fp, const char* bytes, std::size_t size) {
  if (const auto fault = injected(Operation::write, size)) {
    const std::size_t through = std::min(fault->written, size);
    const std::size_t written = std::fwrite(bytes, 1, through, fp);
    errno = fault->error;
    return written;
  }
  return std::fwrite(bytes, 1, size, fp);
}

bool truncate(std::FILE* fp, std::int64_t size) {
  if (injected(Operation::truncate)) return false;
  return system_truncate(fp, size);
}

bool commit(std::FILE* fp) {
  if (injected(Operation::commit)) return false;
  if (std::fflush(fp) != 0) return false;
  return system_commit(fp) || errno == EINVAL;
}

std::optional<std::uint64_t> device_of(const std::filesystem::path& path) {
  std::optional<std::uint64_t> device = system_device_of(path);
  return device_hook ? device_hook(path, device) : device;
}

std::optional<FileBytes> read_whole(const std::filesystem::path& path) {
  struct Closer {
    void operator()(std::FILE* fp) const { std::fclose(fp); }
  };
  const std::unique_ptr<std::FILE, Closer> fp(open(path, "rb"));
  if (!fp) return std::nullopt;
  const std::int64_t size = length(fp.get());
  if (size < 0) return std::nullopt;
  constexpr std::size_t PADDING = FileBytes::PADDING;
  // One byte more than the length tells whether the file grew meanwhile.
  std::size_t capacity = static_cast<std::size_t>(size) + 1;
  FileBytes buf{std::unique_ptr<char[]>(new char[capacity + PADDING]), 0};
  for (;;) {
    buf.size += std::fread(buf.data.get() + buf.size, 1, capacity - buf.size, fp.get());
    if (buf.size < capacity) break;
    std::unique_ptr<char[]> bigger(new char[capacity * 2 + PADDING]);
    std::memcpy(bigger.get(), buf.data.get(), buf.size);
    buf.data = std::move(bigger);
    capacity *= 2;
  }
  if (std::ferror(fp.get())) return std::nullopt;
  std::memset(buf.data.get() + buf.size, 0, PADDING);
  return buf;
}

}  // namespace kaldo::file_ops
