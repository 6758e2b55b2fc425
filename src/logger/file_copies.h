// The rules of copies and exports the user saves: never over a day file of
// any data folder this run used, an existing file only when the user agrees,
// and the next save dialog opens where the last copy went.
#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kaldo {

class FileCopies {
 public:
  explicit FileCopies(std::string prefix);

  enum class Target {
    new_file,       // nothing there yet
    existing_file,  // another file: replaced only when the user agrees
    day_file,       // a live file, or a day file of a data folder: never replaced
  };
  // A folder whose day files are never replaced (the one at start and every
  // one chosen since).
  void add_data_folder(const std::filesystem::path& folder);
  // The folder of this run's last copy, else the user's documents, but never
  // a data folder.
  std::filesystem::path start_folder() const;
  // `live`: the day's files in use now.
  Target target(const std::filesystem::path& destination,
                std::span<const std::filesystem::path> live) const;
  // Throws FileError for a day_file target.
  void refuse_day_file(const std::filesystem::path& destination,
                       std::span<const std::filesystem::path> live) const;
  // A copy went to `destination`: the next dialog opens there.
  void remember(const std::filesystem::path& destination);

 private:
  bool is_data_folder(const std::filesystem::path& folder) const;

  std::string prefix_;
  std::vector<std::filesystem::path> data_folders_;
  std::optional<std::filesystem::path> last_folder_;
};

// A synced copy with the source's times and mode, replacing what is there;
// throws FileError.
void copy_with_times(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace kaldo
