// The clock tick while connected: the next-save countdown, the day's files
// opened and rolled over, and a folder that cannot be written.
#include <chrono>
#include <fstream>

#include "app_fixture.h"
#include "storage/daily_storage.h"

namespace kaldo::testing {
namespace {

class ConnectedClockTest : public AppTest {
 protected:
  std::unique_ptr<MainWindow> connected_window() {
    auto w = make_window();
    DeviceInfo info;
    info.model = "KALDO8";
    info.port = "/dev/ttyUSB0";
    info.firmware = "1.4.0";
    w->device = info;
    w->demo_mode = false;
    return w;
  }
};

TEST_F(ConnectedClockTest, CountsDownToTheNextSave) {
  auto w = connected_window();
  w->settings.interval_seconds = 5;
  w->_clock_tick();
  EXPECT_EQ(w->next_save_var.str(), "0 s");  // nothing written yet
  const struct {
    double since_save;
    const char* shown;
  } cases[] = {{0.0, "5 s"}, {2.0, "3 s"}, {2.5, "2 s"},    // 2.5 rounds to even
               {1.5, "4 s"}, {4.9, "0 s"}, {60.0, "0 s"}};  // overdue: never negative
  for (const auto& c : cases) {
    w->last_saved_monotonic = clock_ - c.since_save;
    w->_clock_tick();
    EXPECT_EQ(w->next_save_var.str(), c.shown) << c.since_save;
  }
  w->_stop_logging();
  w->_clock_tick();
  EXPECT_EQ(w->next_save_var.str(), "—");
}

TEST_F(ConnectedClockTest, OpensTheDayFilesAndReportsOnlyARollOver) {
  auto w = connected_window();
  const int entries = w->events->topLevelItemCount();
  w->_clock_tick();  // closed before: opening adds no entry
  ASSERT_TRUE(w->storage->current_date);
  EXPECT_EQ(*w->storage->current_date, local_date(local_now()));
  EXPECT_EQ(w->events->topLevelItemCount(), entries);
  w->_clock_tick();  // already open for today
  EXPECT_EQ(w->events->topLevelItemCount(), entries);

  // Files open for yesterday: the next tick rolls over, once.
  w->storage->ensure_date(local_now() - std::chrono::hours(24));
  w->_clock_tick();
  EXPECT_EQ(*w->storage->current_date, local_date(local_now()));
  ASSERT_EQ(w->events->topLevelItemCount(), entries + 1);
  EXPECT_EQ(text(w->events->topLevelItem(0), 2), tr("PL", "midnight_file"));
  w->_clock_tick();
  EXPECT_EQ(w->events->topLevelItemCount(), entries + 1);
}

TEST_F(ConnectedClockTest, ShowsASaveErrorWhileTheFolderCannotBeWritten) {
  auto w = connected_window();
  // A file where the data folder should be.
  std::filesystem::create_directories(root_);
  const auto blocked = root_ / "not-a-folder";
  std::ofstream(blocked) << "x";
  w->storage->data_dir = blocked / "data";
  for (int i = 0; i < 2; ++i) {
    w->footer_var.set("");
    w->_clock_tick();
    EXPECT_EQ(w->footer_var.str().rfind(tr("PL", "save_error") + ": ", 0), 0u)
        << w->footer_var.str();
    EXPECT_EQ(w->next_save_var.str(), "0 s");
    EXPECT_TRUE(w->clock_timer()->isActive());
  }
}

}  // namespace
}  // namespace kaldo::testing
