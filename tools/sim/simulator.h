// The simulated instrument on a pseudo-terminal: the host opens path() as a
// serial port, and a thread of ours answers its requests from the master side
// with the current InstrumentState. Used by kaldo8_sim and by tests.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "sim/instrument.h"

namespace kaldo::sim {

class Simulator {
 public:
  struct Request {
    std::uint8_t message_type = 0;
    std::uint8_t sequence = 0;
  };

  // Called for each GET_ALL answered soundly and written whole, with the
  // state it was answered from: on the answering thread, under the
  // simulator's lock and before the answer is counted, so a count never runs
  // ahead of it. It must not call the simulator.
  using PollAnswered = std::function<void(const InstrumentState&)>;

  // Opens a pseudo-terminal and starts answering at once. Throws
  // std::runtime_error when no pseudo-terminal can be had.
  explicit Simulator(InstrumentState initial = {}, PollAnswered on_poll_answered = {});
  // Stops answering and closes the pseudo-terminal.
  ~Simulator();
  Simulator(const Simulator&) = delete;
  Simulator& operator=(const Simulator&) = delete;

  // The serial port for the host: "/dev/pts/<n>".
  const std::string& path() const { return path_; }

  InstrumentState state() const;
  void set_state(InstrumentState state);
  void update(const std::function<void(InstrumentState&)>& change);
  // One line of the command language (instrument.h).
  CommandResult command(std::string_view line);

  // Every request received so far, in order (answered or not).
  std::vector<Request> requests() const;

  // Requests received, and answers that were sound (answer_is_sound) and
  // written whole to the line, per request type.
  struct Counts {
    long hello_requests = 0;
    long hello_answers = 0;
    long get_all_requests = 0;
    long get_all_answers = 0;
  };
  Counts counts() const;
  // "counts hello_requests=1 hello_answers=1 get_all_requests=5 get_all_answers=4"
  static std::string describe_counts(const Counts& counts);

  // Ends the answering thread; the pseudo-terminal stays until destruction.
  void stop();

 private:
  void serve();
  // True when the whole answer was written (false also for no answer).
  bool respond(const Frame& request, const InstrumentState& state);
  bool write_paced(const Bytes& bytes, int baud);
  bool write_all(std::span<const std::uint8_t> bytes);
  // Sleeps unless stopped; false when stopped.
  bool sleep_unless_stopped(double seconds);

  int master_ = -1;
  int slave_ = -1;  // kept open so the master never sees a hang-up
  int wake_[2] = {-1, -1};
  std::string path_;

  mutable std::mutex mutex_;
  std::condition_variable stop_cv_;
  bool stopping_ = false;
  InstrumentState state_;
  std::vector<Request> requests_;
  Counts counts_;
  PollAnswered on_poll_answered_;
  std::thread thread_;
};

}  // namespace kaldo::sim
