// Exported files are written whole or not at all.
#include "history/export_file.h"

#include <gtest/gtest.h>

#include "common/file_error.h"
#include "test_env.h"

namespace kaldo::testing {
namespace {

TEST(ExportFile, ReplacesTheTargetWithAllTheBytesAndLeavesNothingElse) {
  const TempDir dir;
  const auto target = dir / "chart.png";
  write_bytes(target, "older and longer content");
  write_export_file(target, std::string("\x89PNG\0\x01", 6));
  EXPECT_EQ(read_bytes(target), std::string("\x89PNG\0\x01", 6));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST(ExportFile, AFolderThatIsNotThereGivesTheSystemsErrorWithThePath) {
  const TempDir dir;
  const auto target = dir / "missing" / "stats.csv";
  try {
    write_export_file(target, "x");
    FAIL() << "no error";
  } catch (const FileError& e) {
    // The chosen file's name, never the temporary one's.
    EXPECT_EQ(std::string(e.what()), system_message(e.code()) + ": " + path_to_utf8(target));
  }
  EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
}

}  // namespace
}  // namespace kaldo::testing
