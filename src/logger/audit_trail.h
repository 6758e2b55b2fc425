// The session's side of the audit trail: every change of a user choice is
// written (and on the disk) before it takes effect, and a change the program
// did not live to make is said so at the next start.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "common/local_time.h"
#include "settings/settings.h"
#include "settings/settings_audit.h"

namespace kaldo {

class AuditTrail {
 public:
  // `account`: who is named in each row (the operating system's user).
  AuditTrail(std::string prefix, std::string account);

  // Writes the rows of the change from `before` to `after` into every folder
  // of `required` (each must take them, or the change is refused) and then,
  // as far as they can, into `optional` ones. Nothing to write for no
  // change. The refusal's text (the system's message) when it failed; the
  // rows already written to another required folder then stay (they are on
  // a disk; the start's check below answers them).
  std::optional<std::string> record(const AppSettings& before, const AppSettings& after,
                                    LocalTime now,
                                    const std::vector<std::filesystem::path>& required,
                                    const std::vector<std::filesystem::path>& optional = {});

  // A change in the trail of `folder` that the settings in force do not
  // hold: its row is newer than the settings file was last written
  // (`settings_written`, whole seconds; absent: no file, every row counts),
  // so the program ended between the row and the change. For each such
  // setting a row from the trail's value back to the one in force is
  // written, so that the record ends with what holds. Returns the time of
  // the earliest change answered this way; nothing when there was none or
  // the rows could not be written.
  std::optional<LocalTime> answer_unmade(const std::filesystem::path& folder,
                                         const AppSettings& in_force,
                                         std::optional<LocalTime> settings_written, LocalTime now);

  const std::string& account() const { return account_; }

 private:
  std::string prefix_;
  std::string account_;
};

}  // namespace kaldo
