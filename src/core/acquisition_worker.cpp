#include "core/acquisition_worker.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

#include "common/local_time.h"
#include "core/device_fields.h"
#include "core/flag_event.h"
#include "core/poll_schedule.h"
#include "core/thread_name.h"
#include "orvik_bus_at/fields.h"
#include "serial/serial_port.h"

namespace kaldo {

namespace {

constexpr double SHUTDOWN_JOIN_S = 1.2;
const char* const CLOSED_PORT_TEXT = "Port zamknięty";
const char* const UNKNOWN_ERROR_TEXT = "nieznany błąd";

int at_least_one(int seconds) { return std::max(1, seconds); }

std::string lost_text(const std::string& port) {
  return std::string(LOST_TEXT_PREFIX) + port + LOST_TEXT_SUFFIX;
}

}  // namespace

// Everything the thread touches. The thread holds it by shared_ptr, so a
// thread left running after the worker object is gone still works on live
// memory; the queue is reached only through `out`, which the worker's
// destructor clears.
struct AcquisitionWorker::State {
  State(EventQueue& queue, int interval, PortLister list, PortOpener open, AcquisitionTimings t)
      : out(&queue),
        interval_seconds(at_least_one(interval)),
        lister(std::move(list)),
        opener(std::move(open)),
        timings(t) {
    if (!lister) lister = [] { return list_com_ports(); };
    if (!opener)
      opener = [](const std::string& name, int baud, int timeout_ms) {
        return open_serial_port(name, baud, timeout_ms);
      };
  }

  // Shared with the user-interface thread.
  std::mutex out_mutex;
  EventQueue* out;
  std::atomic<int> interval_seconds;
  FlagEvent terminate;
  FlagEvent enabled{true};
  std::mutex life_mutex;
  std::condition_variable life_cv;
  bool finished = false;

  // Fixed at construction.
  PortLister lister;
  PortOpener opener;
  const AcquisitionTimings timings;

  // The acquisition thread's own; never locked.
  std::unique_ptr<SerialPort> serial;
  std::shared_ptr<const DeviceInfo> device;
  std::uint8_t sequence = 1;

  void post(Event event) noexcept {
    try {
      std::lock_guard lock(out_mutex);
      if (out != nullptr) out->put(std::move(event));
    } catch (...) {
      // Only memory can run out here; an event is not worth the thread.
    }
  }

  std::uint8_t next_seq() { return sequence++; }  // wraps 255 -> 0

  std::vector<Frame> read_matching_frames(FrameStreamDecoder& decoder, std::uint8_t seq,
                                          double timeout_s,
                                          const std::set<std::uint8_t>& accepted_types,
                                          bool stop_on_final) {
    std::vector<Frame> result;
    const double deadline = monotonic_seconds() + timeout_s;
    while (monotonic_seconds() < deadline && !terminate.is_set()) {
      if (!serial) throw SerialError(CLOSED_PORT_TEXT);
      const Bytes chunk = serial->read(READ_SIZE);
      if (chunk.empty()) {
        // A stop request cuts the pause short too.
        terminate.wait_for(timings.empty_read_pause_s);
        continue;
      }
      for (Frame& frame : decoder.feed(chunk)) {
        // Stale answers, other nodes' traffic and error answers are noise.
        if (frame.sequence != seq) continue;
        if (frame.dest_addr != HOST_ADDR && frame.dest_addr != BROADCAST_ADDR) continue;
        if (!accepted_types.contains(frame.message_type)) continue;
        const bool final = !frame.more();
        result.push_back(std::move(frame));
        if (stop_on_final && final) return result;
      }
    }
    return result;
  }

  std::optional<ProbedPort> probe_port(const std::string& port) {
    try {
      serial = opener(port, BAUDRATE, timings.read_timeout_ms);
      if (!serial) throw SerialError(CLOSED_PORT_TEXT);
      FrameStreamDecoder decoder;
      const std::uint8_t seq = next_seq();
      serial->purge();
      serial->write(hello_request(seq));
      // No early stop: the instrument may send CAPABILITIES after a while.
      const std::set<std::uint8_t> types{MSG_DEVICE_INFO, MSG_CAPABILITIES};
      const std::vector<Frame> frames =
          read_matching_frames(decoder, seq, timings.handshake_window_s, types, false);
      auto info = std::make_shared<const DeviceInfo>(
          device_info_from_fields(collect_fields(frames, types), port));
      return ProbedPort{std::move(serial), std::move(info)};
    } catch (...) {
      // Whatever went wrong, this port is simply not the instrument.
      close_serial();
      return std::nullopt;
    }
  }

  std::optional<StateSnapshot> poll() {
    if (!serial || !device) throw SerialError(CLOSED_PORT_TEXT);
    const std::uint8_t seq = next_seq();
    FrameStreamDecoder decoder;
    // No purge: late bytes of an earlier exchange fail the sequence check.
    serial->write(get_all_request(seq));
    const std::set<std::uint8_t> types{MSG_STATE};
    const std::vector<Frame> frames =
        read_matching_frames(decoder, seq, timings.poll_window_s, types, true);
    if (frames.empty() || frames.back().more()) return std::nullopt;
    StateSnapshot snapshot = snapshot_from_fields(collect_fields(frames, types), device);
    snapshot.timestamp = local_now();
    return snapshot;
  }

  bool discover() {
    std::vector<std::string> ports;
    try {
      ports = lister();
    } catch (...) {
      ports.clear();  // a listing that fails lists nothing
    }
    post(Searching{ports});
    for (const std::string& port : ports) {
      if (terminate.is_set() || !enabled.is_set()) return false;
      if (auto found = probe_port(port)) {
        serial = std::move(found->serial);
        device = std::move(found->device);
        post(Connected{device});
        return true;
      }
    }
    return false;
  }

  void close_serial() noexcept {
    if (serial) {
      try {
        serial->close();
      } catch (...) {
      }
    }
    serial.reset();
    device.reset();
  }

  // One pass of the main loop.
  void pass(int& consecutive_failures, PollSchedule& schedule) {
    if (!enabled.is_set()) {
      if (serial) {
        close_serial();
        post(Disconnected{PAUSED_TEXT});
      }
      enabled.wait_for(timings.paused_check_s);
      return;
    }

    if (!serial) {
      if (!discover()) {
        post(NotFound{});
        terminate.wait_for(timings.not_found_wait_s);
        return;
      }
      consecutive_failures = 0;
      schedule.anchor(monotonic_seconds(), interval_seconds.load(), timings.live_step_s);
    }
    // A stop during the handshake: no request after it.
    if (terminate.is_set()) return;

    const double now = monotonic_seconds();
    if (now < schedule.next_poll()) {
      terminate.wait_for(std::min(timings.poll_check_s, schedule.next_poll() - now));
      return;
    }
    const bool row = schedule.row_due(now);

    std::optional<StateSnapshot> snapshot;
    std::optional<std::string> error;
    try {
      snapshot = poll();
    } catch (const std::exception& e) {
      error = e.what();
    } catch (...) {
      error = UNKNOWN_ERROR_TEXT;
    }
    const bool answered = snapshot.has_value();
    if (snapshot) {
      consecutive_failures = 0;
      snapshot->row = row;
      post(Sampled{std::move(*snapshot)});
    } else {
      ++consecutive_failures;
      post(PollWarning{consecutive_failures});
      if (error) post(DebugError{std::move(*error)});
    }

    if (consecutive_failures >= MAX_FAILED_POLLS) {
      const std::string port = device ? device->port : std::string("COM");
      close_serial();
      post(Disconnected{lost_text(port)});
      terminate.wait_for(timings.lost_wait_s);
      return;
    }
    schedule.polled(now, monotonic_seconds(), answered, interval_seconds.load());
  }

  void run() {
    int consecutive_failures = 0;
    PollSchedule schedule;
    while (!terminate.is_set()) {
      try {
        pass(consecutive_failures, schedule);
      } catch (...) {
        // Only a stop ends the thread; an unexpected failure costs a pass.
        terminate.wait_for(timings.lost_wait_s);
      }
    }
    close_serial();
  }
};

AcquisitionWorker::AcquisitionWorker(EventQueue& out, int interval_seconds, PortLister lister,
                                     PortOpener opener, AcquisitionTimings timings)
    : state_(std::make_shared<State>(out, interval_seconds, std::move(lister), std::move(opener),
                                     timings)) {}

AcquisitionWorker::~AcquisitionWorker() {
  stop();
  if (thread_.joinable()) {
    if (!join_attempted_) join_for(SHUTDOWN_JOIN_S);
    // Still inside a port call: it ends on its own, on its own state.
    if (thread_.joinable()) thread_.detach();
  }
  std::lock_guard lock(state_->out_mutex);
  state_->out = nullptr;
}

void AcquisitionWorker::start() {
  if (started_) return;
  started_ = true;
  thread_ = std::thread([state = state_] {
    set_current_thread_name(ACQUISITION_THREAD_NAME);
    state->run();
    {
      std::lock_guard lock(state->life_mutex);
      state->finished = true;
    }
    state->life_cv.notify_all();
  });
}

void AcquisitionWorker::stop() {
  state_->terminate.set();
  state_->enabled.set();  // a paused worker wakes and sees the stop
}

bool AcquisitionWorker::join_for(double seconds) {
  if (!thread_.joinable()) return true;
  join_attempted_ = true;
  bool ended = false;
  {
    std::unique_lock lock(state_->life_mutex);
    ended = state_->life_cv.wait_for(lock, std::chrono::duration<double>(std::max(0.0, seconds)),
                                     [this] { return state_->finished; });
  }
  if (ended) thread_.join();  // only the thread's last instructions are left
  return ended;
}

void AcquisitionWorker::set_enabled(bool enabled) {
  if (enabled) {
    state_->enabled.set();
  } else {
    state_->enabled.clear();
  }
}

void AcquisitionWorker::set_interval_seconds(int seconds) {
  state_->interval_seconds = at_least_one(seconds);
}

int AcquisitionWorker::interval_seconds() const { return state_->interval_seconds; }

void AcquisitionWorker::post(Event event) { state_->post(std::move(event)); }

std::uint8_t AcquisitionWorker::next_seq() { return state_->next_seq(); }

std::vector<Frame> AcquisitionWorker::read_matching_frames(
    FrameStreamDecoder& decoder, std::uint8_t sequence, double timeout_s,
    const std::set<std::uint8_t>& accepted_types, bool stop_on_final) {
  return state_->read_matching_frames(decoder, sequence, timeout_s, accepted_types, stop_on_final);
}

std::optional<ProbedPort> AcquisitionWorker::probe_port(const std::string& port) {
  return state_->probe_port(port);
}

std::optional<StateSnapshot> AcquisitionWorker::poll() { return state_->poll(); }

bool AcquisitionWorker::discover() { return state_->discover(); }

void AcquisitionWorker::close_serial() { state_->close_serial(); }

void AcquisitionWorker::run() { state_->run(); }

bool AcquisitionWorker::holds_port() const { return state_->serial != nullptr; }

std::shared_ptr<const DeviceInfo> AcquisitionWorker::device() const { return state_->device; }

}  // namespace kaldo
