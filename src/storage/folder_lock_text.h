// What the user is told when the data folder's lock was not acquired, or
// was taken over from a writer that ended without closing.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "i18n/i18n.h"
#include "storage/folder_lock.h"

namespace kaldo {

// In `language`: held, the `folder_held` text naming the folder, the host
// and the user; unreadable, `folder_lock_unreadable` naming the lock file;
// failed, the `save_error` text, ": " and the system's message. Empty for an
// acquired lock.
std::string lock_refusal_text(std::string_view language, const LockResult& result,
                              const std::filesystem::path& lock_file);

// The catalogue key and values of a take-over from the dead writer `dead`,
// for an entry kept in any language.
inline constexpr const char* LOCK_TAKEN_OVER_KEY = "folder_lock_taken_over";
TrArgs lock_taken_over_args(const LockHolder& dead);

// The `folder_lock_taken_over` text for an acquired lock that was taken over
// from a dead holder; empty otherwise.
std::string lock_taken_over_text(std::string_view language, const LockResult& result);

}  // namespace kaldo
