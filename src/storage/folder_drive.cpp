/*
 * Climbs from a folder to where its file system begins by comparing device numbers, and later
 * tells whether that drive is still mounted. find_drive makes the FolderDrive that drive_there
 * then checks. The record is updated on the way: drive_there rewrites its device when the mount
 * point carries a new number.
 */
#include "storage/folder_drive.h"

#include <system_error>

#include "storage/file_ops.h"

namespace kaldo {

namespace {

std::filesystem::path absolute_folder(const std::filesystem::path& folder) {
  std::error_code ec;
  std::filesystem::path path = std::filesystem::absolute(folder, ec);
  if (ec) path = folder;
  path = path.lexically_normal();
  // "/mnt/stick/data/" names the same folder as "/mnt/stick/data".
  if (!path.has_filename() && path.has_relative_path()) path = path.parent_path();
  return path;
}

// The parent of a root path is that root itself.
bool is_root(const std::filesystem::path& path) { return path.parent_path() == path; }

}  // namespace

std::optional<FolderDrive> find_drive(const std::filesystem::path& folder) {
  std::filesystem::path at = absolute_folder(folder);
  std::optional<std::uint64_t> device = file_ops::device_of(at);
  if (!device) return std::nullopt;
  // With /mnt/stick/data and /mnt/stick on device 7 and /mnt on 1, the climb stops at /mnt/stick.
  while (!is_root(at)) {
    const std::filesystem::path up = at.parent_path();
    const std::optional<std::uint64_t> up_device = file_ops::device_of(up);
    if (up_device != device) break;  // `at` is a mount point (or up can't be looked at)
    at = up;
  }
  return FolderDrive{folder, at, *device};
}

bool drive_there(FolderDrive& drive) {
  const std::optional<std::uint64_t> device = file_ops::device_of(drive.mount);
  if (!device) return false;
  if (is_root(drive.mount) || *device == drive.device) return true;
  const std::optional<std::uint64_t> up = file_ops::device_of(drive.mount.parent_path());
  if (!up || *up == *device) return false;  // an empty mount point
  drive.device = *device;
  return true;
}

}  // namespace kaldo
