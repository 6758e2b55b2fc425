// What FolderLock needs from the system, one file per platform
// (folder_lock_posix.cpp, folder_lock_win32.cpp).
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>

#include "storage/folder_lock.h"

namespace kaldo::lock_os {

std::int64_t own_pid();
std::string host_name();  // UTF-8
std::string user_name();  // UTF-8; empty when the system does not say
// The start mark of process `pid` (see LockHolder::process_start); empty
// when the system cannot tell.
std::string process_start(std::int64_t pid);

enum class Alive { yes, no, unknown };
Alive process_alive(std::int64_t pid);

using OwnFilePtr = std::unique_ptr<FolderLock::OwnFile, FolderLock::OwnFileCloser>;

// Creates `path` holding `content`, complete or not at all, through `temp`
// where the file system can; the file stays open (and locked against other
// openers) in the result. file_exists when something is at `path` already.
OwnFilePtr create(const std::filesystem::path& path, const std::filesystem::path& temp,
                  std::string_view content, std::error_code& error);

enum class ReadStatus { ok, missing, not_a_file, too_large, error };
// The bytes of the file at `path`, at most `max`.
ReadStatus read(const std::filesystem::path& path, std::size_t max, std::string& bytes,
                std::error_code& error);

// Removes the file at `path` if no live process keeps it open as its lock
// and it still holds `expected`.
enum class Removal { removed, in_use, changed, error };
Removal remove_unused(const std::filesystem::path& path, std::string_view expected,
                      std::error_code& error);

FolderLock::Check still_ours(const FolderLock::OwnFile& file, const std::filesystem::path& path);

// Removes the file if `path` still names it and it still holds `content`,
// then closes it. Never fails.
void remove_own(FolderLock::OwnFile& file, const std::filesystem::path& path,
                std::string_view content) noexcept;

// Errors worth another look shortly (a file half-way through being removed
// or created by another process).
bool passing(const std::error_code& error);

}  // namespace kaldo::lock_os
