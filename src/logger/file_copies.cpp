/*
 * Sorts a save destination into new, existing or day file, and does the plain copying. Checking
 * and writing are separate steps: refuse_day_file only throws and copy_with_times overwrites
 * without asking, so the check has to come first and remember after the copy succeeded.
 */
#include "logger/file_copies.h"

#include <algorithm>
#include <system_error>
#include <utility>

#include "common/file_error.h"
#include "common/same_path.h"
#include "settings/settings.h"
#include "storage/daily_storage.h"
#include "storage/file_ops.h"

namespace kaldo {

FileCopies::FileCopies(std::string prefix) : prefix_(std::move(prefix)) {}

void FileCopies::add_data_folder(const std::filesystem::path& folder) {
  data_folders_.push_back(folder);
}

bool FileCopies::is_data_folder(const std::filesystem::path& folder) const {
  return std::any_of(data_folders_.begin(), data_folders_.end(),
                     [&](const std::filesystem::path& d) { return same_path(d, folder); });
}

// The climb stops at the root, whose parent is itself; without the has_relative_path test it could
// loop forever.
std::filesystem::path FileCopies::start_folder() const {
  std::error_code ec;
  // With `ec`, a last folder that has since vanished reads as false instead of throwing, and the
  // documents folder is used.
  if (last_folder_ && std::filesystem::is_directory(*last_folder_, ec) &&
      !is_data_folder(*last_folder_))
    return *last_folder_;
  // A user who keeps the data in the documents folder gets the one above it.
  std::filesystem::path folder = comparable_path(documents_folder());
  while (is_data_folder(folder) && folder.has_relative_path()) folder = folder.parent_path();
  return folder;
}

FileCopies::Target FileCopies::target(const std::filesystem::path& destination,
                                      std::span<const std::filesystem::path> live) const {
  for (const auto& file : live) {
    if (same_path(file, destination)) return Target::day_file;
  }
  const std::filesystem::path path = comparable_path(destination);
  // Both name and folder must match, so a day file's name is free to use elsewhere. Existence is
  // not asked: a matching name not yet on disk is refused too.
  if (DailyStorage::is_day_file_name(prefix_, path.filename()) &&
      is_data_folder(path.parent_path()))
    return Target::day_file;
  std::error_code ec;
  // The link itself is examined, so a dangling link counts as existing.
  return std::filesystem::exists(std::filesystem::symlink_status(path, ec)) ? Target::existing_file
                                                                            : Target::new_file;
}

void FileCopies::refuse_day_file(const std::filesystem::path& destination,
                                 std::span<const std::filesystem::path> live) const {
  if (target(destination, live) == Target::day_file)
    throw FileError(std::make_error_code(std::errc::operation_not_permitted), destination);
}

void FileCopies::remember(const std::filesystem::path& destination) {
  last_folder_ = comparable_path(destination).parent_path();
}

void copy_with_times(const std::filesystem::path& from, const std::filesystem::path& to) {
  std::error_code ec;
  std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, ec);
  if (ec) throw FileError(ec, to);
  // Comes after the copy, since writing the contents would change the times again.
  file_ops::copy_times_and_mode(from, to);
}

}  // namespace kaldo
