// The thread that empties the outbox: it sends each message when due, in the
// order they were made, and on a failure tries again later with a back-off
// (30 s, doubling up to 15 min) kept in the message's file. A refused login
// holds every mail until the settings or the password change. What happened
// is kept as reports for the session's thread to take; nothing here blocks
// the caller of wake(), configure() or take_reports() on the network.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "notify/outbox.h"
#include "notify/transport.h"

namespace kaldo {

struct SenderReport {
  enum class Kind {
    sent,           // a message was taken by its server
    failed,         // not taken; tried again later
    login_refused,  // the mail server refused the login: mail held
    refused_rcpt,   // taken, but these recipients were refused
    disk_error,     // the outbox could not be written
  };
  Kind kind = Kind::sent;
  Channel channel = Channel::mail;
  std::string summary;  // the message's subject
  std::string reply;    // the server's reply, or the system's reason
  std::vector<std::string> refused;
};

class OutboxSender {
 public:
  using Clock = std::function<double()>;                               // POSIX seconds
  using PasswordSource = std::function<std::optional<std::string>()>;  // on the sender's thread

  // `clock` empty: the system clock.
  OutboxSender(Outbox& outbox, Transport& transport, Clock clock = {});
  ~OutboxSender();
  OutboxSender(const OutboxSender&) = delete;
  OutboxSender& operator=(const OutboxSender&) = delete;

  void start();
  // Waits for an attempt under way (at most its time-out) and ends the thread.
  void stop();
  // New settings and where the password comes from; a change ends a hold
  // after a refused login and makes every waiting mail due.
  void configure(NotifySettings settings, PasswordSource password, int generation);
  // Something new is in the outbox.
  void wake();
  // One pass on the caller's thread: every message due now is attempted
  // once. Returns the number of attempts (tests drive it on a fake clock).
  int drain_due();

  std::vector<SenderReport> take_reports();

  struct Status {
    std::size_t waiting = 0;
    bool mail_held = false;
    std::string last_error;  // the latest failure's reply, until a message is sent
  };
  Status status() const;

  // Seconds to wait after the n-th failed attempt of a message.
  static double backoff(int attempts);

 private:
  void run();
  bool sendable(const OutgoingMessage& m) const;
  std::optional<OutgoingMessage> next_sendable(double now) const;
  void report(SenderReport r);

  Outbox& outbox_;
  Transport& transport_;
  Clock clock_;

  mutable std::mutex mutex_;
  std::condition_variable cv_;
  NotifySettings settings_;
  PasswordSource password_;
  int generation_ = -1;
  int held_generation_ = -2;  // mail held while generation_ equals it
  bool woken_ = false;
  bool stopping_ = false;
  std::atomic<bool> cancel_{false};  // ends an attempt under way at stop()
  std::vector<SenderReport> reports_;
  std::string last_error_;
  std::thread thread_;
};

}  // namespace kaldo
