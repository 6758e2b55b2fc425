// The few file operations the day files need beyond standard C++: opening by a
// path that may hold any Unicode text, writing, the file's length, cutting it
// back, the commit to the storage device, which file a path names, which file
// system a folder is on, and copying times and permission bits. Writes,
// commits and cuts can be made to fail in tests (file_faults.h).
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>

namespace kaldo::file_ops {

// fopen with a binary mode ("ab", "rb"); on Windows through _wfopen, so that a
// path with non-ANSI characters opens. Null with errno set on failure.
std::FILE* open(const std::filesystem::path& path, const char* mode);

// A whole file's bytes, followed by PADDING zero bytes so that a reader may
// load eight bytes at once from anywhere in the text.
struct FileBytes {
  static constexpr std::size_t PADDING = 8;
  std::unique_ptr<char[]> data;  // not zero-filled: it is read over at once
  std::size_t size = 0;
};
// The file at `path` read whole; nothing on any read error.
std::optional<FileBytes> read_whole(const std::filesystem::path& path);

// The length of the open file, or -1 with errno set.
std::int64_t length(std::FILE* fp);

// Writes `size` bytes to the open file; the number written, fewer with errno
// set on failure.
std::size_t write(std::FILE* fp, const char* bytes, std::size_t size);

// Cuts the open file back to `size` bytes. False with errno set on failure.
bool truncate(std::FILE* fp, std::int64_t size);

// Puts the file's data on the storage device (fsync, _commit). False with
// errno set when the system could not; a file that offers no commit at all
// (EINVAL: a pipe or a device) counts as committed.
bool commit(std::FILE* fp);

// Which file an open file is: device and inode on POSIX, volume serial number
// and file index on Windows.
struct FileId {
  std::uint64_t volume = 0;
  std::uint64_t index = 0;
  bool operator==(const FileId&) const = default;
};

// The open file's identity; nothing when the system can't tell.
std::optional<FileId> file_id(std::FILE* fp);

// Whether `path` still names the file `id`. `no` when nothing is there (the
// file or its folder deleted or renamed) or another file is; `unknown` when
// the system can't tell (a folder that can't be searched, say).
enum class StillThere { yes, no, unknown };
StillThere still_there(const FileId& id, const std::filesystem::path& path);

// The file system `path` is on: st_dev on POSIX, the volume serial number on
// Windows; nothing when nothing is at `path` or the system can't tell.
std::optional<std::uint64_t> device_of(const std::filesystem::path& path);

// Gives `to` the access and modification times and the permission bits of
// `from`. Throws FileError.
void copy_times_and_mode(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace kaldo::file_ops
