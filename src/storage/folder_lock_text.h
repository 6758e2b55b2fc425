// What the user is told when the data folder's lock was not acquired.
#pragma once

#include <string>
#include <string_view>

#include "storage/folder_lock.h"

namespace kaldo {

// In `language`: held, the `folder_held` text naming the folder, the host
// and the user; unreadable, `folder_lock_unreadable` naming the lock file;
// failed, the `save_error` text, ": " and the system's message. Empty for an
// acquired lock.
std::string lock_refusal_text(std::string_view language, const LockResult& result,
                              const FolderLock& lock);

// The `folder_lock_taken_over` entry for an acquired lock that was taken over
// from a dead holder; empty otherwise.
std::string lock_taken_over_text(std::string_view language, const LockResult& result);

}  // namespace kaldo
