// The window with the real acquisition thread and the simulated instrument on
// a pseudo-terminal: what a user sees when the instrument goes silent and
// comes back.
#include <QApplication>
#include <functional>

#include "event_loop.h"
#include "live_fixture.h"
#include "sim/simulator.h"

namespace kaldo::testing {
namespace {

class LiveInstrumentTest : public LiveTest {
 protected:
  std::unique_ptr<MainWindow> open_on(const sim::Simulator& sim) {
    save_settings(configured_);
    MainWindow::Options o = options();
    o.monotonic = {};  // the real clock: the tick drives the session
    o.port_lister = [path = sim.path()] { return std::vector<std::string>{path}; };
    o.poll_interval_seconds = 1;
    o.timings.handshake_window_s = 0.3;
    o.timings.poll_window_s = 0.4;
    o.timings.lost_wait_s = 0.2;
    o.timings.not_found_wait_s = 0.2;
    return std::make_unique<MainWindow>(o);
  }

  std::size_t rows() const {
    const auto lines = lines_of(day_file());
    return lines.empty() ? 0 : lines.size() - 1;
  }
};

TEST_F(LiveInstrumentTest, ASilentInstrumentLeavesItsRealDayAndNoInventedReading) {
  sim::Simulator sim;
  ASSERT_TRUE(sim.command("temp 1 4.5").ok);
  auto w = open_on(sim);
  ASSERT_TRUE(run_until([&] { return w->session().state().measurements >= 2; }, 20000));
  EXPECT_EQ(text(table(*w)->topLevelItem(0), 1), "4.50 °C");

  ASSERT_TRUE(sim.command("silent on").ok);
  ASSERT_TRUE(
      run_until([&] { return w->session().state().connection == Connection::lost; }, 20000));
  const std::size_t rows_at_loss = rows();
  const std::vector<std::string> shown_at_loss = probe_texts(*w, 1);
  // A while later: still the last real reading, greyed; no row, no demo.
  run_for(2500);
  EXPECT_EQ(w->session().state().connection, Connection::lost);
  EXPECT_NE(w->session().state().connection, Connection::demo);
  EXPECT_EQ(probe_texts(*w, 1), shown_at_loss);
  EXPECT_EQ(text(table(*w)->topLevelItem(0), 1), "4.50 °C");
  EXPECT_EQ(tag(table(*w)->topLevelItem(0)), "stale");
  EXPECT_EQ(rows(), rows_at_loss);
  EXPECT_EQ(chart(*w)->samples().size(), rows_at_loss);  // the real day, nothing invented
  for (const Sample& s : chart(*w)->samples()) EXPECT_EQ(s.model(), "KALDO8");

  ASSERT_TRUE(sim.command("silent off").ok);
  ASSERT_TRUE(run_until([&] { return rows() >= rows_at_loss + 2; }, 20000));
  EXPECT_NE(w->session().state().connection, Connection::lost);
  EXPECT_EQ(tag(table(*w)->topLevelItem(0)), "ok");
  EXPECT_EQ(static_cast<std::size_t>(w->session().state().measurements), rows());
}

}  // namespace
}  // namespace kaldo::testing
