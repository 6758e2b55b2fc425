// A data folder on a drive that goes away: nothing is made in the mount point
// left behind, every row fails until the drive is back, and then the rows go
// on in the drive's own files. The drive is played by a folder that the
// device hook puts on a file system of its own while it is "mounted".
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "common/file_error.h"
#include "samples.h"
#include "storage/daily_storage.h"
#include "storage/day_reader.h"
#include "storage/file_faults.h"
#include "storage/folder_drive.h"
#include "test_env.h"

namespace kaldo {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

constexpr std::uint64_t DISK = 1;
constexpr std::uint64_t STICK = 2;

// Everything at or below `mount` is on `device` while it is set, the rest
// (and the mount point itself while nothing is mounted) on DISK.
class FakeMount {
 public:
  explicit FakeMount(fs::path mount) : mount_(std::move(mount)) {
    file_ops::device_hook = [this](const fs::path& path,
                                   std::optional<std::uint64_t> found) -> std::optional<uint64_t> {
      if (!found) return std::nullopt;
      const fs::path rel = path.lexically_relative(mount_);
      const bool inside = !rel.empty() && *rel.begin() != "..";
      return inside && device ? *device : DISK;
    };
  }
  ~FakeMount() { file_ops::device_hook = nullptr; }
  FakeMount(const FakeMount&) = delete;
  FakeMount& operator=(const FakeMount&) = delete;

  std::optional<std::uint64_t> device = STICK;

 private:
  fs::path mount_;
};

Sample row(int i) {
  std::vector<std::optional<double>> temperatures(MAX_PROBES);
  temperatures[0] = 4.0 + 0.25 * i;
  std::vector<bool> present(MAX_PROBES, false);
  present[0] = true;
  return testing::sample_of(make_local(2026, 9, 1, 3, 0, 0) + std::chrono::seconds(60 * i),
                            "KALDO8", "COM3", temperatures, present, present, {"OK"});
}

// Moves `from` to `to`; on Windows, where open files can't be moved, after
// closing them.
void move_folder(DailyStorage& storage, const fs::path& from, const fs::path& to) {
  std::error_code ec;
  fs::rename(from, to, ec);
  if (!ec) return;
  storage.close();
  fs::rename(from, to);
}

std::vector<fs::path> everything_under(const fs::path& folder) {
  std::vector<fs::path> found;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(folder, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
    found.push_back(it->path());
  return found;
}

TEST(DriveGone, NothingIsMadeInTheMountPointLeftBehindAndRowsResumeOnTheDrive) {
  const struct {
    const char* name;
    bool folder_is_mount_point;  // the data folder is the drive's top
    bool mount_point_removed;    // the system takes the empty mount point away
    std::uint64_t back_as;       // the device the drive comes back as
  } cases[] = {
      {"folder on the drive, mount point left", false, false, STICK},
      {"folder on the drive, mount point removed", false, true, STICK},
      {"folder is the drive's top, mount point left", true, false, STICK},
      {"folder is the drive's top, mount point removed", true, true, STICK},
      {"the drive comes back under another number", false, false, 7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir tmp;
    const fs::path mount = tmp / "mnt";
    const fs::path stick = tmp / "stick away";  // the drive's files while it is out
    const fs::path folder = c.folder_is_mount_point ? mount : mount / "logs";
    fs::create_directories(mount);
    FakeMount fake(mount);
    DailyStorage storage(folder);
    storage.write_sample(row(0));
    const fs::path data = *storage.current_data_path;

    // Out: the drive takes the folder's files with it.
    fs::create_directories(stick);
    if (c.folder_is_mount_point) {
      move_folder(storage, mount, stick / "top");
      if (!c.mount_point_removed) fs::create_directories(mount);
    } else {
      move_folder(storage, folder, stick / "logs");
      if (c.mount_point_removed) fs::remove(mount);
    }
    fake.device.reset();
    for (int i = 1; i <= 2; ++i) {
      try {
        storage.write_sample(row(i));
        ADD_FAILURE() << "row " << i << " written";
      } catch (const FileError& e) {
        EXPECT_EQ(e.code(), std::errc::no_such_device);
        EXPECT_EQ(std::string(e.what()), "No such device: " + path_to_utf8(folder));
      }
      EXPECT_THROW(storage.ensure_date(row(i).timestamp), FileError);
      EXPECT_FALSE(storage.current_date.has_value());
    }
    EXPECT_EQ(fs::exists(mount), !c.mount_point_removed);
    EXPECT_EQ(everything_under(mount), std::vector<fs::path>{});

    // Back: the rows go on in the drive's own file.
    if (c.folder_is_mount_point) {
      fs::remove(mount);
      fs::rename(stick / "top", mount);
    } else {
      if (c.mount_point_removed) fs::create_directories(mount);
      fs::rename(stick / "logs", folder);
    }
    fake.device = c.back_as;
    EXPECT_TRUE(storage.write_sample(row(3)));
    EXPECT_FALSE(storage.reopened);
    EXPECT_FALSE(storage.write_sample(row(4)));
    EXPECT_EQ(load_day_samples(data), (std::vector<Sample>{row(0), row(3), row(4)}));
  }
}

// Where the folder itself was removed from a drive that is still there, or
// from the computer's own disk, it is made again as before.
TEST(DriveGone, AFolderRemovedFromADriveStillThereIsMadeAgain) {
  for (const bool on_stick : {true, false}) {
    SCOPED_TRACE(on_stick);
    TempDir tmp;
    const fs::path mount = tmp / "mnt";
    const fs::path folder = mount / "a" / "logs";
    fs::create_directories(mount);
    FakeMount fake(mount);
    if (!on_stick) fake.device.reset();
    DailyStorage storage(folder);
    storage.write_sample(row(0));
    storage.close();
    fs::remove_all(mount / "a");
    EXPECT_TRUE(storage.write_sample(row(1)));
    EXPECT_EQ(load_day_samples(*storage.current_data_path), std::vector<Sample>{row(1)});
  }
}

// Another folder chosen by the owner is judged on its own drive.
TEST(DriveGone, AnotherFolderIsLookedAtAfresh) {
  TempDir tmp;
  const fs::path mount = tmp / "mnt";
  fs::create_directories(mount / "logs");
  FakeMount fake(mount);
  DailyStorage storage(mount / "logs");
  storage.write_sample(row(0));
  storage.close();
  fake.device.reset();  // the drive is out
  EXPECT_THROW(storage.write_sample(row(1)), FileError);

  storage.data_dir = tmp / "local logs";
  EXPECT_TRUE(storage.write_sample(row(2)));
  EXPECT_EQ(load_day_samples(*storage.current_data_path), std::vector<Sample>{row(2)});
}

TEST(FolderDrive, TheMountIsWhereTheFolderFileSystemBegins) {
  TempDir tmp;
  const fs::path mount = tmp / "mnt";
  fs::create_directories(mount / "a" / "b");
  FakeMount fake(mount);
  const struct {
    fs::path folder;
    fs::path mount;
    std::uint64_t device;
  } cases[] = {
      {mount / "a" / "b", mount, STICK},
      {mount / "a" / "b" / "", mount, STICK},
      {mount / "a" / ".." / "a", mount, STICK},
      {mount, mount, STICK},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(path_to_utf8(c.folder));
    const auto drive = find_drive(c.folder);
    ASSERT_TRUE(drive.has_value());
    EXPECT_EQ(drive->folder, c.folder);
    EXPECT_EQ(drive->mount, c.mount);
    EXPECT_EQ(drive->device, c.device);
  }
  // On the disk: the path's root, which is always there.
  const auto local = find_drive(tmp.path());
  ASSERT_TRUE(local.has_value());
  EXPECT_EQ(local->mount, tmp.path().root_path());
  EXPECT_FALSE(find_drive(tmp / "missing").has_value());
}

}  // namespace
}  // namespace kaldo
