// Two spellings of one place must compare equal, or a copy could replace the
// file it was told to keep.
#include "common/same_path.h"

#include <gtest/gtest.h>

#include <system_error>

#include "test_env.h"

namespace kaldo {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;
using testing::write_bytes;

TEST(SamePath, SpellingsOfOnePlace) {
  const TempDir tmp;
  const fs::path data = tmp / "data";
  write_bytes(data / "day.csv", "x");
  fs::create_directories(tmp / "other");
  const struct {
    fs::path a, b;
    bool same;
  } cases[] = {
      {data, data, true},
      {data, data / "", true},
      {data, tmp / "other" / ".." / "data", true},
      {data / "." / "day.csv", data / "day.csv", true},
      // Not there yet: compared as far as the path exists.
      {data / "new.csv", tmp / "other" / ".." / "data" / "new.csv", true},
      {tmp / "missing" / "x.csv", tmp / "missing" / "." / "x.csv", true},
      {data, tmp / "other", false},
      {data / "day.csv", tmp / "other" / "day.csv", false},
      {data / "day.csv", data, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(same_path(c.a, c.b), c.same) << c.a << " " << c.b;
    EXPECT_EQ(same_path(c.b, c.a), c.same) << c.b << " " << c.a;
  }
}

TEST(SamePath, RelativePathsAreTakenFromTheWorkingFolder) {
  const TempDir tmp;
  fs::create_directories(tmp / "here");
  const fs::path before = fs::current_path();
  fs::current_path(tmp / "here");
  const bool same = same_path("x.csv", tmp / "here" / "x.csv");
  const bool other = same_path("x.csv", tmp / "x.csv");
  fs::current_path(before);
  EXPECT_TRUE(same);
  EXPECT_FALSE(other);
}

TEST(SamePath, LetterCaseCountsOnlyWhereTheSystemSaysSo) {
  const TempDir tmp;
  write_bytes(tmp / "Data" / "Day.csv", "x");
#ifdef _WIN32
  EXPECT_TRUE(same_path(tmp / "data" / "DAY.CSV", tmp / "Data" / "Day.csv"));
  EXPECT_TRUE(same_path(tmp / "DATA" / "new.csv", tmp / "data" / "NEW.csv"));
#else
  EXPECT_FALSE(same_path(tmp / "DATA" / "new.csv", tmp / "data" / "NEW.csv"));
#endif
}

#ifndef _WIN32
TEST(SamePath, LinksLeadToTheSameFile) {
  const TempDir tmp;
  write_bytes(tmp / "data" / "day.csv", "x");
  fs::create_directory_symlink(tmp / "data", tmp / "link");
  fs::create_hard_link(tmp / "data" / "day.csv", tmp / "hard.csv");
  EXPECT_TRUE(same_path(tmp / "link", tmp / "data"));
  EXPECT_TRUE(same_path(tmp / "link" / "day.csv", tmp / "data" / "day.csv"));
  EXPECT_TRUE(same_path(tmp / "link" / "new.csv", tmp / "data" / "new.csv"));
  EXPECT_TRUE(same_path(tmp / "hard.csv", tmp / "data" / "day.csv"));
  EXPECT_EQ(comparable_path(tmp / "link" / "new.csv"), comparable_path(tmp / "data") / "new.csv");
}
#endif

TEST(SamePath, ComparableFormIsAbsoluteWithoutATrailingSeparator) {
  const TempDir tmp;
  const fs::path p = comparable_path(tmp / "a" / "");
  EXPECT_TRUE(p.is_absolute());
  EXPECT_EQ(p.filename(), "a");
  EXPECT_EQ(comparable_path(p.root_path()), p.root_path());
}

}  // namespace
}  // namespace kaldo
