// Stand-in until the real acquisition loop lands: a worker that finds
// nothing, posting "searching" with no ports and "not_found" every 3 s.
#include "core/acquisition_worker.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace kaldo {

struct AcquisitionWorker::State {
  EventQueue& out;
  std::atomic<int> interval;
  std::mutex mutex;
  std::condition_variable cv;
  bool terminate = false;
  bool started = false;
  bool finished = false;
  explicit State(EventQueue& q, int s) : out(q), interval(s < 1 ? 1 : s) {}
};

AcquisitionWorker::AcquisitionWorker(EventQueue& out, int interval_seconds, PortLister, PortOpener)
    : state_(std::make_shared<State>(out, interval_seconds)) {}

AcquisitionWorker::~AcquisitionWorker() {
  stop();
  join_for(1.2);
}

void AcquisitionWorker::start() {
  {
    std::lock_guard lock(state_->mutex);
    state_->started = true;
  }
  std::thread([s = state_] {
    std::unique_lock lock(s->mutex);
    while (!s->terminate) {
      s->out.put({"searching", std::vector<std::string>{}});
      s->out.put({"not_found", {}});
      s->cv.wait_for(lock, std::chrono::seconds(3), [&] { return s->terminate; });
    }
    s->finished = true;
    s->cv.notify_all();
  }).detach();
}

void AcquisitionWorker::stop() {
  std::lock_guard lock(state_->mutex);
  state_->terminate = true;
  state_->cv.notify_all();
}

bool AcquisitionWorker::join_for(double seconds) {
  std::unique_lock lock(state_->mutex);
  return state_->cv.wait_for(lock, std::chrono::duration<double>(seconds),
                             [&] { return state_->finished || !state_->started; }) &&
         (state_->finished || !state_->started);
}

void AcquisitionWorker::set_enabled(bool) {}

void AcquisitionWorker::set_interval_seconds(int seconds) { state_->interval = seconds < 1 ? 1 : seconds; }

int AcquisitionWorker::interval_seconds() const { return state_->interval; }

}  // namespace kaldo
