// Tests reach a session's insides through here, never through its public API.
#pragma once

#include <utility>

#include "logger/logger_session.h"

namespace kaldo {

class SessionTestAccess {
 public:
  static EventQueue& queue(LoggerSession& s) { return s.queue_; }
  // One acquisition event, handled at once.
  static void feed(LoggerSession& s, Event event) {
    s.queue_.put(std::move(event));
    s.pump();
  }
  static const Recorder& recorder(const LoggerSession& s) { return s.recorder_; }
  static const ProbeMonitor& monitor(const LoggerSession& s) { return s.monitor_; }
  static const DemoFeed& demo(const LoggerSession& s) { return s.demo_; }
  static void append_demo_sample(LoggerSession& s) { s.append_demo_sample(); }
  static AcquisitionWorker* worker(LoggerSession& s) { return s.worker_.get(); }
  static AlertInput alert_input(const LoggerSession& s) { return s.alert_input(); }
  // The day's files closed under a running session (they open again when needed).
  static void close_files(LoggerSession& s) { s.recorder_.close(); }
  static void record_transitions(LoggerSession& s, const Sample& sample, bool persist) {
    s.record_transitions(sample, persist);
  }
  // The connected instrument's newest live sample, evaluated.
  static const std::optional<Sample>& live_sample(const LoggerSession& s) { return s.live_; }
};

}  // namespace kaldo
