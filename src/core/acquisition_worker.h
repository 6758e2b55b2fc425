// The acquisition thread "ORVIK acquisition": finds the instrument on a serial
// port, polls it every interval, notices when it is lost and searches again.
// Everything it learns leaves through the event queue.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/event_queue.h"

namespace kaldo {

class SerialPort;

// Lists the ports to try, in order.
using PortLister = std::function<std::vector<std::string>()>;
// Opens a port (name, baud rate, read time-out in ms); throws SerialError.
using PortOpener =
    std::function<std::unique_ptr<SerialPort>(const std::string&, int, int)>;

class AcquisitionWorker {
 public:
  // The lister and opener default to the platform's real ports; tests pass
  // their own (pseudo-terminals). interval_seconds is raised to at least 1.
  explicit AcquisitionWorker(EventQueue& out, int interval_seconds = 5, PortLister lister = {},
                             PortOpener opener = {});
  ~AcquisitionWorker();
  AcquisitionWorker(const AcquisitionWorker&) = delete;
  AcquisitionWorker& operator=(const AcquisitionWorker&) = delete;

  // Starts the thread; call once.
  void start();
  // Asks the thread to end; returns at once.
  void stop();
  // Waits at most `seconds` for the thread to end; true when it has ended.
  // A thread still blocked after that is left to end on its own: it can
  // never keep the process alive.
  bool join_for(double seconds);
  void set_enabled(bool enabled);

  // Written by the window at any time, read when the next poll is scheduled.
  void set_interval_seconds(int seconds);
  int interval_seconds() const;

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace kaldo
