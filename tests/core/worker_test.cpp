// The acquisition thread over pseudo-terminals: its events, their order and
// the waits between them. Windows that a test is not about are shortened.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <thread>

#include "common/local_time.h"
#include "core/acquisition_worker.h"
#include "event_log.h"
#include "serial/serial_port.h"
#include "sim/simulator.h"

namespace kaldo {
namespace {

using test::EventLog;

AcquisitionTimings fast() {
  AcquisitionTimings t;
  t.handshake_window_s = 0.15;
  t.poll_window_s = 0.3;
  t.lost_wait_s = 0.3;
  t.not_found_wait_s = 0.3;
  return t;
}

PortLister ports(std::vector<std::string> paths) {
  return [paths] { return paths; };
}

// The port's last open is gone: it can be opened again.
bool can_open(const std::string& path) {
  try {
    open_serial_port(path, BAUDRATE, PORT_READ_TIMEOUT_MS);
    return true;
  } catch (const SerialError&) {
    return false;
  }
}

// A real port whose writes can be made to fail.
class FaultyPort final : public SerialPort {
 public:
  FaultyPort(std::unique_ptr<SerialPort> inner, std::shared_ptr<std::atomic<bool>> fail)
      : inner_(std::move(inner)), fail_(std::move(fail)) {}
  const std::string& port() const noexcept override { return inner_->port(); }
  bool is_open() const noexcept override { return inner_->is_open(); }
  void purge() noexcept override { inner_->purge(); }
  std::size_t write(std::span<const std::uint8_t> data) override {
    if (*fail_) throw SerialError::from_errno("write " + port(), EIO);
    return inner_->write(data);
  }
  std::vector<std::uint8_t> read(std::size_t size) override { return inner_->read(size); }
  void close() noexcept override { inner_->close(); }

 private:
  std::unique_ptr<SerialPort> inner_;
  std::shared_ptr<std::atomic<bool>> fail_;
};

std::string thread_names() {
  std::string names;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream comm(task.path() / "comm");
    std::string name;
    std::getline(comm, name);
    names += name + ";";
  }
  return names;
}

TEST(Worker, WithoutPortsSearchesAndReportsNothingFoundEveryThreeSeconds) {
  EventQueue queue;
  EventLog log(queue);
  AcquisitionWorker worker(queue, 5, ports({}));
  worker.start();
  ASSERT_TRUE(log.wait_for("searching", 4.0, 2));
  const auto kinds = log.kinds();
  EXPECT_EQ(std::vector(kinds.begin(), kinds.begin() + 3),
            (std::vector<std::string>{"searching", "not_found", "searching"}));
  EXPECT_EQ(log.nth_of<Searching>().ports, std::vector<std::string>{});
  const double gap = log.nth("searching", 2).time - log.nth("not_found").time;
  EXPECT_GE(gap, 2.95);
  EXPECT_LT(gap, 3.5);
  // Linux keeps 15 bytes of the name.
  EXPECT_NE(thread_names().find("ORVIK acquisiti;"), std::string::npos) << thread_names();
  EXPECT_STREQ(AcquisitionWorker::thread_name(), "ORVIK acquisition");

  // A stop during the wait ends the thread at once.
  worker.stop();
  EXPECT_TRUE(worker.join_for(0.3));
}

TEST(Worker, FindsTheInstrumentOnTheThirdOfFourPortsThenPollsAtOnce) {
  std::vector<std::unique_ptr<sim::Simulator>> sims;
  std::vector<std::string> paths;
  for (int i = 0; i < 4; ++i) {
    sim::InstrumentState state;
    state.faults.silent = i != 2;
    sims.push_back(std::make_unique<sim::Simulator>(state));
    paths.push_back(sims.back()->path());
  }
  EventQueue queue;
  EventLog log(queue);
  AcquisitionWorker worker(queue, 5, ports(paths));
  worker.start();
  ASSERT_TRUE(log.wait_for("sample", 8.0));

  EXPECT_EQ(log.kinds(), (std::vector<std::string>{"searching", "connected", "sample"}));
  EXPECT_EQ(log.nth_of<Searching>().ports, paths);
  const auto& device = log.nth_of<Connected>().device;
  EXPECT_EQ(device->port, paths[2]);
  EXPECT_EQ(device->model, "KALDO8");
  const double found_after = log.nth("connected").time - log.nth("searching").time;
  EXPECT_GE(found_after, 3 * HANDSHAKE_WINDOW_S);
  EXPECT_LT(found_after, 3 * HANDSHAKE_WINDOW_S + 1.0);
  EXPECT_LT(log.nth("sample").time - log.nth("connected").time, 0.5);
  const auto& snapshot = log.nth_of<Sampled>().snapshot;
  EXPECT_EQ(snapshot.device, device);
  EXPECT_EQ(snapshot.readings.temperature(0), 21.5);

  EXPECT_EQ(sims[0]->requests().size(), 1u);
  EXPECT_EQ(sims[1]->requests().size(), 1u);
  EXPECT_EQ(sims[3]->requests().size(), 0u);
  for (int i : {0, 1}) EXPECT_TRUE(can_open(paths[i])) << "left open: " << i;
  EXPECT_FALSE(can_open(paths[2]));  // held by the worker

  // A stop while waiting for the next poll ends it at once, the port closed.
  worker.stop();
  EXPECT_TRUE(worker.join_for(0.3));
  EXPECT_TRUE(can_open(paths[2]));
}

TEST(Worker, GivesUpAfterThreeFailedPollsInARowAndFindsTheInstrumentAgain) {
  sim::Simulator sim;
  EventQueue queue;
  EventLog log(queue);
  AcquisitionWorker worker(queue, 1, ports({sim.path()}), {}, fast());
  worker.start();
  ASSERT_TRUE(log.wait_for("sample", 2.0));

  // One miss, then an answer: the count starts again from 1.
  sim.command("silent on");
  ASSERT_TRUE(log.wait_for("poll_warning", 3.0));
  sim.command("silent off");
  ASSERT_TRUE(log.wait_for("sample", 3.0, 2));
  sim.command("silent on");
  ASSERT_TRUE(log.wait_for("disconnected", 8.0));
  const double lost_at = log.nth("disconnected").time;
  sim.command("silent off");
  ASSERT_TRUE(log.wait_for("sample", 3.0, 3));

  EXPECT_EQ(log.kinds(),
            (std::vector<std::string>{"searching", "connected", "sample", "poll_warning", "sample",
                                      "poll_warning", "poll_warning", "poll_warning",
                                      "disconnected", "searching", "connected", "sample"}));
  for (int n : {1, 2, 3, 4}) {
    EXPECT_EQ(log.nth_of<PollWarning>(n).failures, n == 1 ? 1 : n - 1);
  }
  // Failed polls start on the clock, one interval apart: their windows do
  // not push the next poll later.
  for (int n : {2, 3}) {
    const double gap = log.nth("poll_warning", n + 1).time - log.nth("poll_warning", n).time;
    EXPECT_GE(gap, 1.0 - 0.05);
    EXPECT_LT(gap, 1.0 + 0.2);
  }
  EXPECT_EQ(log.nth_of<Disconnected>().reason,
            "Utracono łączność z " + sim.path() + "; ponawiam wyszukiwanie");
  EXPECT_GE(log.nth("searching", 2).time - lost_at, fast().lost_wait_s - 0.02);

  worker.stop();
  EXPECT_TRUE(worker.join_for(0.5));
}

TEST(Worker, AFailingPortIsReportedWithItsErrorAndGivenUp) {
  sim::Simulator sim;
  auto fail = std::make_shared<std::atomic<bool>>(false);
  PortOpener opener = [fail](const std::string& name, int baud, int timeout_ms) {
    return std::make_unique<FaultyPort>(open_serial_port(name, baud, timeout_ms), fail);
  };
  EventQueue queue;
  EventLog log(queue);
  AcquisitionWorker worker(queue, 1, ports({sim.path()}), opener, fast());
  worker.start();
  ASSERT_TRUE(log.wait_for("sample", 2.0));
  *fail = true;
  ASSERT_TRUE(log.wait_for("disconnected", 5.0));
  worker.stop();
  EXPECT_TRUE(worker.join_for(0.5));

  EXPECT_EQ(log.kinds(),
            (std::vector<std::string>{"searching", "connected", "sample", "poll_warning",
                                      "debug_error", "poll_warning", "debug_error", "poll_warning",
                                      "debug_error", "disconnected"}));
  const std::string expected_error = SerialError::from_errno("write " + sim.path(), EIO).what();
  EXPECT_EQ(log.nth_of<DebugError>(3).message, expected_error);
  EXPECT_EQ(log.nth_of<PollWarning>(3).failures, 3);
  // Failing at once, the port is given up about two intervals after the first failure.
  const double given_up = log.nth("disconnected").time - log.nth("poll_warning").time;
  EXPECT_GE(given_up, 1.95);
  EXPECT_LT(given_up, 2.5);
}

TEST(Worker, StopDuringAHandshakeEndsItWithinAboutOneReadTimeout) {
  sim::InstrumentState silent;
  silent.faults.silent = true;
  sim::Simulator sim(silent);
  EventQueue queue;
  EventLog log(queue);
  AcquisitionWorker worker(queue, 5, ports({sim.path()}));
  worker.start();
  ASSERT_TRUE(log.wait_for("searching", 1.0));
  std::this_thread::sleep_for(std::chrono::milliseconds(400));  // well inside the 1.8 s window
  ASSERT_EQ(sim.requests().size(), 1u);

  const double start = monotonic_seconds();
  worker.stop();
  ASSERT_TRUE(worker.join_for(1.0));
  EXPECT_LT(monotonic_seconds() - start, 0.25);
  log.pump();
  // A scan cut short still ends with "not_found".
  EXPECT_EQ(log.kinds(), (std::vector<std::string>{"searching", "not_found"}));
  EXPECT_TRUE(can_open(sim.path()));
}

TEST(Worker, PauseClosesThePortResumeSearchesAgainAndStopWakesAPausedWorker) {
  sim::Simulator sim;
  EventQueue queue;
  EventLog log(queue);
  AcquisitionWorker worker(queue, 1, ports({sim.path()}), {}, fast());
  worker.start();
  ASSERT_TRUE(log.wait_for("sample", 2.0));

  worker.set_enabled(false);
  ASSERT_TRUE(log.wait_for("disconnected", 2.0));
  EXPECT_EQ(log.nth_of<Disconnected>().reason, "Logowanie zatrzymane");
  EXPECT_TRUE(can_open(sim.path()));
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  log.pump();
  EXPECT_EQ(log.count("searching"), 1);  // nothing happens while paused

  worker.set_enabled(true);
  ASSERT_TRUE(log.wait_for("sample", 2.0, 2));
  EXPECT_TRUE(std::holds_alternative<Searching>(log.nth("searching", 2).event));

  worker.set_enabled(false);
  ASSERT_TRUE(log.wait_for("disconnected", 2.0, 2));
  const double start = monotonic_seconds();
  worker.stop();
  EXPECT_TRUE(worker.join_for(1.0));
  EXPECT_LT(monotonic_seconds() - start, 0.2);
}

TEST(Worker, ANewIntervalAppliesFromThePollAfterThePendingOne) {
  sim::Simulator sim;
  EventQueue queue;
  EventLog log(queue);
  AcquisitionWorker worker(queue, 2, ports({sim.path()}), {}, fast());
  worker.start();
  ASSERT_TRUE(log.wait_for("sample", 2.0));
  worker.set_interval_seconds(1);
  EXPECT_EQ(worker.interval_seconds(), 1);
  ASSERT_TRUE(log.wait_for("sample", 4.0, 3));
  worker.stop();
  EXPECT_TRUE(worker.join_for(0.5));

  const double pending = log.nth("sample", 2).time - log.nth("sample", 1).time;
  const double next = log.nth("sample", 3).time - log.nth("sample", 2).time;
  EXPECT_GE(pending, 1.95);
  EXPECT_GE(next, 0.95);
  EXPECT_LT(next, 1.5);

  EventQueue other;
  EXPECT_EQ(AcquisitionWorker(other, 0).interval_seconds(), 1);
  EXPECT_EQ(AcquisitionWorker(other).interval_seconds(), 5);
}

TEST(Worker, ReadsBetweenRowsAtTheLiveStepAndMarksTheRowOfEachInterval) {
  sim::Simulator sim;
  EventQueue queue;
  EventLog log(queue);
  AcquisitionTimings timings = fast();
  timings.live_step_s = 0.5;
  AcquisitionWorker worker(queue, 2, ports({sim.path()}), {}, timings);
  worker.start();
  ASSERT_TRUE(log.wait_for("sample", 5.0, 6));
  worker.stop();
  EXPECT_TRUE(worker.join_for(0.5));

  for (int n = 1; n <= 6; ++n) {
    SCOPED_TRACE("sample " + std::to_string(n));
    EXPECT_EQ(log.nth_of<Sampled>(n).snapshot.row, n == 1 || n == 5);
  }
  // On the clock: half a second apart, not half a second after each answer.
  const double span = log.nth("sample", 5).time - log.nth("sample", 1).time;
  EXPECT_GE(span, 2.0 - 0.05);
  EXPECT_LT(span, 2.0 + 0.2);
}

// A port whose reads hang far past the window's end (a driver that ignores
// its time-outs), and that reports when it was closed.
class HangingPort final : public SerialPort {
 public:
  explicit HangingPort(std::shared_ptr<std::atomic<bool>> closed) : closed_(std::move(closed)) {}
  const std::string& port() const noexcept override { return name_; }
  bool is_open() const noexcept override { return !*closed_; }
  void purge() noexcept override {}
  std::size_t write(std::span<const std::uint8_t> data) override { return data.size(); }
  std::vector<std::uint8_t> read(std::size_t) override {
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    return {};
  }
  void close() noexcept override { *closed_ = true; }

 private:
  std::string name_ = "HANG";
  std::shared_ptr<std::atomic<bool>> closed_;
};

TEST(Worker, AThreadStillBlockedWhenWorkerAndQueueAreGoneEndsOnItsOwn) {
  auto closed = std::make_shared<std::atomic<bool>>(false);
  {
    auto queue = std::make_unique<EventQueue>();
    AcquisitionWorker worker(*queue, 5, ports({"HANG"}), [closed](const std::string&, int, int) {
      return std::make_unique<HangingPort>(closed);
    });
    worker.start();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // inside a read
    worker.stop();
    EXPECT_FALSE(worker.join_for(0.05));
    // The worker, then the queue, go while the thread is still blocked.
  }
  const double end = monotonic_seconds() + 3.0;
  while (!*closed && monotonic_seconds() < end) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(*closed);
  // Let the thread finish its last instructions before the process moves on.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

}  // namespace
}  // namespace kaldo
