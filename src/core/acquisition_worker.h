// The acquisition thread "ORVIK acquisition": finds the instrument on a serial
// port, polls it every interval, notices when it is lost and searches again.
// Everything it learns leaves through the event queue.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/device.h"
#include "core/event_queue.h"
#include "orvik_bus_at/frame.h"
#include "orvik_bus_at/stream_decoder.h"

namespace kaldo {

class SerialPort;

// Lists the ports to try, in order.
using PortLister = std::function<std::vector<std::string>()>;
// Opens a port (name, baud rate, read time-out in ms); throws SerialError.
using PortOpener = std::function<std::unique_ptr<SerialPort>(const std::string&, int, int)>;

inline constexpr char ACQUISITION_THREAD_NAME[] = "ORVIK acquisition";

// The read time-out of a port under test and in use.
inline constexpr int PORT_READ_TIMEOUT_MS = 70;
// How long the answer to HELLO is collected: always the whole window.
inline constexpr double HANDSHAKE_WINDOW_S = 1.8;
// The longest wait for the answer to GET_ALL.
inline constexpr double POLL_WINDOW_S = 2.4;
// Pause after a read that brought nothing.
inline constexpr double EMPTY_READ_PAUSE_S = 0.005;

// "disconnected" texts.
inline constexpr char LOST_TEXT_PREFIX[] = "Utracono łączność z ";
inline constexpr char LOST_TEXT_SUFFIX[] = "; ponawiam wyszukiwanie";
inline constexpr char PAUSED_TEXT[] = "Logowanie zatrzymane";

// Polls in a row without an answer after which the instrument is given up.
inline constexpr int MAX_FAILED_POLLS = 3;

// The worker's time constants. The defaults are the product's; tests shorten
// the ones they are not about.
struct AcquisitionTimings {
  double handshake_window_s = HANDSHAKE_WINDOW_S;
  double poll_window_s = POLL_WINDOW_S;
  int read_timeout_ms = PORT_READ_TIMEOUT_MS;
  double empty_read_pause_s = EMPTY_READ_PAUSE_S;
  double paused_check_s = 0.2;    // while paused, how often `enabled` is looked at
  double poll_check_s = 0.1;      // while waiting for a poll, the same
  double lost_wait_s = 1.0;       // after giving up the instrument
  double not_found_wait_s = 3.0;  // after a scan that found nothing
  double live_step_s = 5.0;       // the longest wait between two readings
};

// A port that passed the handshake, and what it said about itself.
struct ProbedPort {
  std::unique_ptr<SerialPort> serial;
  std::shared_ptr<const DeviceInfo> device;
};

class AcquisitionWorker {
 public:
  // The lister and opener default to the platform's real ports; tests pass
  // their own (pseudo-terminals). interval_seconds is raised to at least 1.
  // The queue must outlive the worker object; the thread itself never
  // touches it once the worker is destroyed.
  explicit AcquisitionWorker(EventQueue& out, int interval_seconds = 5, PortLister lister = {},
                             PortOpener opener = {}, AcquisitionTimings timings = {});
  // Stops the thread and waits for it up to 1.2 s unless join_for was already
  // called; a thread still blocked then is left to end on its own.
  ~AcquisitionWorker();
  AcquisitionWorker(const AcquisitionWorker&) = delete;
  AcquisitionWorker& operator=(const AcquisitionWorker&) = delete;

  // Starts the thread; later calls do nothing.
  void start();
  // Asks the thread to end (also a paused one); returns at once.
  void stop();
  // Waits at most `seconds` for the thread to end; true when it has ended
  // (or never started). A thread still blocked after that is left to end on
  // its own: it can never keep the process alive.
  bool join_for(double seconds);
  // false pauses acquisition (the port is closed), true resumes it.
  void set_enabled(bool enabled);

  // Written by the window at any time, read when the next poll is scheduled.
  void set_interval_seconds(int seconds);
  int interval_seconds() const;

  // "ORVIK acquisition". Linux shows at most 15 bytes of it.
  static const char* thread_name() { return ACQUISITION_THREAD_NAME; }

  // Adds an event to the queue (never blocks, never fails).
  void post(Event event);

  // The steps of the thread, public for tests and tools: call them only
  // while the thread is not running.

  // The next request sequence number: 1, 2, ..., 255, 0, 1, ...
  std::uint8_t next_seq();
  // Reads the current port until the time-out or a stop request and returns
  // the frames of the accepted types that carry `sequence` and are addressed
  // to the host or to all, in arrival order. With `stop_on_final` it returns
  // at the first such frame without the MORE flag. Port errors propagate.
  std::vector<Frame> read_matching_frames(FrameStreamDecoder& decoder, std::uint8_t sequence,
                                          double timeout_s,
                                          const std::set<std::uint8_t>& accepted_types,
                                          bool stop_on_final = false);
  // The handshake: the open port and the instrument's identity, or nothing
  // (the port closed again). Never throws.
  std::optional<ProbedPort> probe_port(const std::string& port);
  // One GET_ALL exchange on the held port: the readings, or nothing when no
  // complete answer came. Port errors propagate.
  std::optional<StateSnapshot> poll();
  // One scan of the listed ports; true when the instrument was found (and is
  // now held).
  bool discover();
  // Closes the held port, ignoring errors, and forgets port and device.
  void close_serial();
  // The thread's main loop; returns after a stop request.
  void run();

  // What the worker holds now (acquisition thread, or tests).
  bool holds_port() const;
  std::shared_ptr<const DeviceInfo> device() const;

 private:
  struct State;
  std::shared_ptr<State> state_;
  // Used by the owning thread only.
  std::thread thread_;
  bool started_ = false;
  bool join_attempted_ = false;
};

}  // namespace kaldo
