// Telling an unclean end at start: the marker a run leaves and removes again.
#include "storage/run_marker.h"

#include <gtest/gtest.h>

#include <string>

#include "storage_test_util.h"
#include "test_env.h"

#ifdef _WIN32
#include <process.h>
#define getpid _getpid
#else
#include <unistd.h>
#endif

namespace kaldo {
namespace {

namespace fs = std::filesystem;
using test::BOM;
using test::DATA_HEADER;
using testing::read_bytes;
using testing::TempDir;
using testing::write_bytes;

const LocalTime EARLIER = make_local(2026, 2, 9, 7, 30, 15, 250000);
const LocalTime NOW = make_local(2026, 2, 10, 3, 12, 0);

std::string row_at(const std::string& time) {
  std::string text = "2026-02-09;" + time + ";KALDO8;COM3;4,50;1;1;OK";
  for (int p = 1; p < MAX_PROBES; ++p) text += ";;0;0;BRAK SONDY";
  return text + "\n";
}

// The settings folder and a data folder with two days of rows and, newest,
// a day begun with its header alone.
struct Folders {
  TempDir tmp;
  fs::path settings = tmp / "settings";
  fs::path data = tmp / "data";
  fs::path marker = settings / RUN_MARKER_NAME;
  Folders() {
    write_bytes(data / "KALDO8_2026-02-08.csv", BOM + DATA_HEADER + row_at("23:59:55"));
    write_bytes(data / "KALDO8_2026-02-09.csv",
                BOM + DATA_HEADER + row_at("22:10:00") + row_at("22:10:05"));
    write_bytes(data / "KALDO8_2026-02-10.csv", BOM + DATA_HEADER);
    write_bytes(data / "KALDO8_ALARMY_2026-02-10.csv", "2026-02-10;23:00:00;S1;x;;;y\n");
    write_bytes(data / "OTHER_2026-02-11.csv", BOM + DATA_HEADER + row_at("23:00:00"));
  }
  std::optional<UncleanEnd> take(LocalTime now = NOW) {
    return take_run_marker(settings, data, "KALDO8", now);
  }
};

const LocalTime LAST_ROW = make_local(2026, 2, 9, 22, 10, 5);

TEST(RunMarker, AnOrderlyCloseLeavesNothingToReport) {
  Folders f;
  EXPECT_EQ(f.take(EARLIER), std::nullopt);  // the first start ever
  EXPECT_EQ(read_bytes(f.marker),
            "{\"pid\":" + std::to_string(getpid()) + ",\"started\":\"2026-02-09 07:30:15\"}\n");
  clear_run_marker(f.settings);
  EXPECT_FALSE(fs::exists(f.marker));
  EXPECT_EQ(f.take(), std::nullopt);
  EXPECT_TRUE(fs::exists(f.marker));
}

TEST(RunMarker, AStartAfterAnUncleanEndTellsWhenRowsStopped) {
  Folders f;
  f.take(EARLIER);
  // No close: the power went.
  EXPECT_EQ(f.take(), (UncleanEnd{make_local(2026, 2, 9, 7, 30, 15), LAST_ROW}));
  // This run's own marker is in place now.
  EXPECT_NE(read_bytes(f.marker).find("\"started\":\"2026-02-10 03:12:00\""), std::string::npos);
  clear_run_marker(f.settings);
  EXPECT_EQ(f.take(), std::nullopt);
}

TEST(RunMarker, NoRowsOnTheDiskGiveNoTime) {
  for (const bool folder_exists : {true, false}) {
    SCOPED_TRACE(folder_exists);
    Folders f;
    fs::remove_all(f.data);
    if (folder_exists) fs::create_directories(f.data);
    f.take(EARLIER);
    EXPECT_EQ(f.take(), (UncleanEnd{make_local(2026, 2, 9, 7, 30, 15), std::nullopt}));
  }
}

// Whatever is found in the marker's place is an unclean end without a start
// time, and the start goes on with a marker of its own.
TEST(RunMarker, ADamagedMarkerIsAnUncleanEndWithoutAStartTime) {
  const char* contents[] = {
      "",
      "garbage",
      "{}",
      "[1, 2]",
      "{\"pid\": 12",  // cut short
      "{\"pid\": \"12\", \"started\": \"2026-02-09 07:30:15\"}",
      "{\"pid\": 12.5, \"started\": \"2026-02-09 07:30:15\"}",
      "{\"pid\": 12, \"started\": \"2026-02-31 07:30:15\"}",
      "{\"pid\": 12, \"started\": \"2026-02-09T07:30:15\"}",
      "{\"pid\": 12, \"started\": 1770000000}",
      "{\"pid\": 12, \"started\": \"2026-02-09 \xff\xfe\"}",
      "\xef\xbb\xbf\x00\x01",
  };
  for (const char* content : contents) {
    SCOPED_TRACE(content);
    Folders f;
    write_bytes(f.marker, content);
    EXPECT_EQ(f.take(), (UncleanEnd{std::nullopt, LAST_ROW}));
    clear_run_marker(f.settings);
    EXPECT_FALSE(fs::exists(f.marker));
  }
}

TEST(RunMarker, AFolderInTheMarkersPlaceIsLeftAlone) {
  Folders f;
  write_bytes(f.marker / "keep.txt", "the user's");
  EXPECT_EQ(f.take(), (UncleanEnd{std::nullopt, LAST_ROW}));
  clear_run_marker(f.settings);
  EXPECT_EQ(read_bytes(f.marker / "keep.txt"), "the user's");
}

// Another copy's marker is not this run's to remove at close.
TEST(RunMarker, CloseRemovesOnlyThisProcesssMarker) {
  Folders f;
  const std::string other =
      "{\"pid\":" + std::to_string(getpid() + 1) + ",\"started\":\"2026-02-09 07:30:15\"}\n";
  write_bytes(f.marker, other);
  clear_run_marker(f.settings);
  EXPECT_EQ(read_bytes(f.marker), other);
}

TEST(RunMarker, ASettingsFolderThatCannotBeUsedIsNoError) {
  Folders f;
  write_bytes(f.settings, "a file where the folder should be");
  EXPECT_EQ(f.take(), std::nullopt);
  EXPECT_EQ(f.take(), std::nullopt);  // nothing could be marked, so nothing is known
  clear_run_marker(f.settings);
  EXPECT_EQ(read_bytes(f.settings), "a file where the folder should be");
}

TEST(RunMarker, AMissingSettingsFolderIsMade) {
  Folders f;
  fs::remove_all(f.settings);
  EXPECT_EQ(f.take(), std::nullopt);
  EXPECT_TRUE(fs::is_regular_file(f.marker));
}

}  // namespace
}  // namespace kaldo
