// Waiting on the Qt event loop in programs that drive the real window.
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <functional>

namespace kaldo::testing {

// Runs the event loop until `done` or the time-out; false on the time-out.
inline bool run_until(const std::function<bool()>& done, int timeout_ms) {
  QElapsedTimer waited;
  waited.start();
  while (!done()) {
    if (waited.elapsed() > timeout_ms) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return true;
}

// Runs the event loop for `ms` milliseconds.
inline void run_for(int ms) {
  run_until([] { return false; }, ms);
}

}  // namespace kaldo::testing
