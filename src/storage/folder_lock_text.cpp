/*
 * Turns a lock result into translated text through tr: one function words refusals, another a
 * take-over, and both return an empty string when their case does not apply.
 */
#include "storage/folder_lock_text.h"

#include "common/file_error.h"
#include "i18n/i18n.h"

namespace kaldo {

std::string lock_refusal_text(std::string_view language, const LockResult& result,
                              const std::filesystem::path& lock_file) {
  switch (result.state) {
    case LockState::acquired:
      return "";
    case LockState::held: {
      // A held result must carry a holder, which is dereferenced unchecked here.
      const std::string user = result.holder->user.empty() ? "—" : result.holder->user;
      // parent_path drops the file name: /data/.kaldo8.lock is shown as /data.
      return tr(language, "folder_held",
                {{"path", path_to_utf8(lock_file.parent_path())},
                 {"host", result.holder->host},
                 {"user", user}});
    }
    case LockState::unreadable:
      return tr(language, "folder_lock_unreadable", {{"path", path_to_utf8(lock_file)}});
    case LockState::failed:
      break;
  }
  return tr(language, "save_error") + ": " + result.message;
}

TrArgs lock_taken_over_args(const LockHolder& dead) {
  return {{"host", dead.host}, {"pid", std::to_string(dead.pid)}};
}

std::string lock_taken_over_text(std::string_view language, const LockResult& result) {
  // A held result has a holder too, so only both tests together tell a take-over.
  if (!result.acquired() || !result.holder) return "";
  return tr(language, LOCK_TAKEN_OVER_KEY, lock_taken_over_args(*result.holder));
}

}  // namespace kaldo
