// Acquisition figures against the simulated instrument on a pseudo-terminal:
// - PollLatency9600: from GET_ALL written to the snapshot ready, minus the
//   time the request and the answer take on a 9600-baud line (the simulator
//   paces its output like the real line). What is left is the host's own
//   delay: mostly the one inter-byte gap that ends the last read.
// - PollLatency9600AnyPhase: the same with the instrument's reply delayed by
//   0 to 69 ms in turn. The worker's reads end at their 70 ms time-out while
//   the answer streams in, so where the answer ends within the last read
//   decides whether that read ends on the gap or on its time-out; a fixed
//   reply delay measures one such phase only. Reports the mean and the worst.
// - WorkerIdle: CPU time and wake-ups of the acquisition thread while it waits
//   between polls.
// - WorkerConnected5s: the same, connected to a 9600-baud instrument and
//   polling it every 5 s, over whole intervals: what the thread costs in use.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "common/local_time.h"
#include "core/acquisition_worker.h"
#include "serial/serial_port.h"
#include "sim/simulator.h"

namespace kaldo {
namespace {

constexpr int BAUD = 9600;

// Notes when the last write returned.
class TimedPort final : public SerialPort {
 public:
  TimedPort(std::unique_ptr<SerialPort> inner, double* written_at)
      : inner_(std::move(inner)), written_at_(written_at) {}
  const std::string& port() const noexcept override { return inner_->port(); }
  bool is_open() const noexcept override { return inner_->is_open(); }
  void purge() noexcept override { inner_->purge(); }
  std::size_t write(std::span<const std::uint8_t> data) override {
    const std::size_t n = inner_->write(data);
    *written_at_ = monotonic_seconds();
    return n;
  }
  std::vector<std::uint8_t> read(std::size_t size) override { return inner_->read(size); }
  void close() noexcept override { inner_->close(); }

 private:
  std::unique_ptr<SerialPort> inner_;
  double* written_at_;
};

std::size_t answer_bytes(const sim::InstrumentState& state) {
  Frame request;
  request.message_type = MSG_GET_ALL;
  request.dest_addr = CONTROLLER_ADDR;
  std::size_t n = 0;
  for (const Bytes& frame : sim::answer(state, request)) n += frame.size();
  return n;
}

// The worker connected to the simulator at 9600 baud through a port that
// notes when each request was written.
struct TimedWorker {
  explicit TimedWorker(const sim::InstrumentState& instrument)
      : simulator(instrument),
        worker(
            queue, 5, [path = simulator.path()] { return std::vector{path}; },
            [this](const std::string& name, int baud, int timeout_ms) {
              return std::make_unique<TimedPort>(open_serial_port(name, baud, timeout_ms),
                                                 &written_at);
            },
            timings()) {}
  static AcquisitionTimings timings() {
    AcquisitionTimings t;
    t.handshake_window_s = 0.6;  // the HELLO answer takes ~0.1 s at 9600 baud
    return t;
  }

  double written_at = 0;
  sim::Simulator simulator;
  EventQueue queue;
  AcquisitionWorker worker;
};

void PollLatency9600(benchmark::State& state) {
  sim::InstrumentState instrument;
  instrument.baud = BAUD;
  TimedWorker timed(instrument);
  if (!timed.worker.discover()) {
    state.SkipWithError("no instrument");
    return;
  }
  auto& [written_at, simulator, queue, worker] = timed;
  const std::size_t request = get_all_request(1).size();
  const std::size_t answer = answer_bytes(instrument);
  const double line_s = static_cast<double>(request + answer) * 10.0 / BAUD;
  for (auto _ : state) {
    const auto snapshot = worker.poll();
    const double done = monotonic_seconds();
    if (!snapshot) {
      state.SkipWithError("no answer");
      return;
    }
    state.SetIterationTime(done - written_at - line_s);
  }
  state.counters["line_ms"] = line_s * 1000.0;
  state.counters["answer_bytes"] = static_cast<double>(answer);
}
BENCHMARK(PollLatency9600)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(25)
    ->ReportAggregatesOnly(true);

void PollLatency9600AnyPhase(benchmark::State& state) {
  sim::InstrumentState instrument;
  instrument.baud = BAUD;
  TimedWorker timed(instrument);
  if (!timed.worker.discover()) {
    state.SkipWithError("no instrument");
    return;
  }
  auto& [written_at, simulator, queue, worker] = timed;
  const double line_s =
      static_cast<double>(get_all_request(1).size() + answer_bytes(instrument)) * 10.0 / BAUD;
  int delay_ms = 0;
  double worst = 0;
  for (auto _ : state) {
    simulator.update([delay_ms](sim::InstrumentState& s) { s.faults.delay_ms = delay_ms; });
    const auto snapshot = worker.poll();
    const double done = monotonic_seconds();
    if (!snapshot) {
      state.SkipWithError("no answer");
      return;
    }
    const double host = done - written_at - line_s - delay_ms / 1000.0;
    worst = std::max(worst, host);
    state.SetIterationTime(host);
    delay_ms = (delay_ms + 3) % PORT_READ_TIMEOUT_MS;
  }
  state.counters["worst_ms"] = worst * 1000.0;
}
BENCHMARK(PollLatency9600AnyPhase)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(70);

// The acquisition thread's id, found by its (15-byte) name.
std::filesystem::path worker_task() {
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream comm(task.path() / "comm");
    std::string name;
    std::getline(comm, name);
    if (name == "ORVIK acquisiti") return task.path();
  }
  return {};
}

// Nanoseconds the thread has run.
double cpu_ns(const std::filesystem::path& task) {
  std::ifstream in(task / "schedstat");
  double ns = 0;
  in >> ns;
  return ns;
}

double wakeups(const std::filesystem::path& task) {
  std::ifstream in(task / "status");
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("voluntary_ctxt_switches:", 0) == 0) return std::stod(line.substr(24));
  }
  return 0;
}

// Runs the worker against the simulator until its first sample, then
// measures its thread for `window` per iteration.
void measure_worker(benchmark::State& state, int interval_s, int baud,
                    std::chrono::milliseconds window) {
  sim::InstrumentState instrument;
  instrument.baud = baud;
  sim::Simulator simulator(instrument);
  AcquisitionTimings timings;
  timings.handshake_window_s = 0.6;  // the HELLO answer takes ~0.1 s at 9600 baud
  EventQueue queue;
  AcquisitionWorker worker(
      queue, interval_s, [path = simulator.path()] { return std::vector{path}; }, {}, timings);
  worker.start();
  const double give_up = monotonic_seconds() + 10.0;
  bool polled = false;
  while (!polled && monotonic_seconds() < give_up) {
    while (auto event = queue.try_get()) polled = polled || std::holds_alternative<Sampled>(*event);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  const auto task = worker_task();
  if (!polled || task.empty()) {
    state.SkipWithError("the worker did not connect");
    return;
  }
  const long polls0 = simulator.counts().get_all_answers;
  double cpu = 0, woken = 0, seconds = 0;
  for (auto _ : state) {
    const double cpu0 = cpu_ns(task), woken0 = wakeups(task), t0 = monotonic_seconds();
    std::this_thread::sleep_for(window);
    seconds += monotonic_seconds() - t0;
    cpu += cpu_ns(task) - cpu0;
    woken += wakeups(task) - woken0;
  }
  state.counters["cpu_percent"] = cpu / 1e9 / seconds * 100.0;
  state.counters["cpu_us_per_s"] = cpu / 1e3 / seconds;
  state.counters["wakeups_per_s"] = woken / seconds;
  state.counters["polls"] = static_cast<double>(simulator.counts().get_all_answers - polls0);
  worker.stop();
  worker.join_for(1.2);
}

void WorkerIdle(benchmark::State& state) {
  measure_worker(state, 3600, 0, std::chrono::seconds(3));
}
BENCHMARK(WorkerIdle)->Iterations(2)->Unit(benchmark::kSecond);

// Four polls per iteration.
void WorkerConnected5s(benchmark::State& state) {
  measure_worker(state, 5, BAUD, std::chrono::seconds(20));
}
BENCHMARK(WorkerConnected5s)->Iterations(2)->Unit(benchmark::kSecond);

}  // namespace
}  // namespace kaldo
