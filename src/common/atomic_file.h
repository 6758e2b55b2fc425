// Replacing a file in one step: a reader sees the old bytes or all of the new
// ones, and after a crash or a power cut the file holds one or the other.
#pragma once

#include <filesystem>
#include <string_view>

namespace kaldo {

// Writes `bytes` to `temp`, a file in the folder of `target`, puts them on the
// storage device (fsync, FlushFileBuffers), renames `temp` over `target` in
// one step and then syncs the folder, so that the rename survives a power cut
// as well. A file system that cannot sync a file or a folder at all still has
// the bytes and is no error.
//
// Throws FileError with the system's message and the path of the failing
// step: `temp` while writing it, `target` for the rename, the folder for its
// sync. After a failure `temp` is gone and `target` is as it was, except
// when only the folder's sync failed: `target` then already holds the bytes.
// `temp` is overwritten when it is a file already.
//
// `before_rename` (a test seam) is called once `temp` is complete and synced.
void write_atomically(const std::filesystem::path& target, const std::filesystem::path& temp,
                      std::string_view bytes, void (*before_rename)() = nullptr);

// Proves that files can be written in a data folder: creates `folder` with
// its missing parents, writes ".orvik_write_test" in it with write_atomically
// and removes it again; nothing is left behind. Throws FileError naming the
// folder when it cannot be created, otherwise the ".orvik_write_test" file.
void write_test(const std::filesystem::path& folder);

}  // namespace kaldo
