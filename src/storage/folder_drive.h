// Which file system a data folder lives on, so that a folder that vanished
// with its drive is never made again in the empty mount point left behind
// (on the computer's own disk, where its rows would be hidden once the drive
// is back).
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

namespace kaldo {

// Where the folder's file system begins: the folder itself or the nearest of
// its parents that is on another device than its own parent (a mount point),
// or the root of the path. Devices as file_ops::device_of tells them.
struct FolderDrive {
  std::filesystem::path folder;  // as the owner named it
  std::filesystem::path mount;
  std::uint64_t device = 0;  // of `mount`
};

// The drive of an existing folder; nothing when the system can't tell.
std::optional<FolderDrive> find_drive(const std::filesystem::path& folder);

// Whether the drive is still there: its mount point is the root of a path, or
// it exists and is on the device found before, or on a device of its own again
// (a drive plugged back in can be given another device number; `device`
// follows it). False when the mount point is gone or is now a plain folder of
// its parent's file system.
bool drive_there(FolderDrive& drive);

}  // namespace kaldo
