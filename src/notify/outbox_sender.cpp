/*
 * Takes due messages from the outbox, hands them to the transport and turns each result into a
 * removal, a later retry or a hold on mail. run() alternates passes of drain_due() with a wait
 * that ends by time, wake(), configure() or stop(). mutex_ guards the settings, flags and reports,
 * but is released while a password is fetched or a message is sent. Where both locks are held,
 * mutex_ is taken before the outbox's own, and that order must stay.
 */
#include "notify/outbox_sender.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "core/thread_name.h"

namespace kaldo {

namespace {

double system_seconds() {
  return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

}  // namespace

// The outbox and transport are held by reference and must outlive this object. A clock passed in
// must count POSIX seconds like next_attempt.
OutboxSender::OutboxSender(Outbox& outbox, Transport& transport, Clock clock)
    : outbox_(outbox), transport_(transport), clock_(clock ? std::move(clock) : system_seconds) {}

OutboxSender::~OutboxSender() { stop(); }

double OutboxSender::backoff(int attempts) {
  // Attempt 1 gives 30 s, 2 gives 60, 5 gives 480; attempt 6 would give 960 and is capped at 900.
  return std::min(900.0, 30.0 * std::pow(2.0, std::max(0, attempts - 1)));
}

void OutboxSender::start() {
  std::lock_guard lock(mutex_);
  // Does nothing while a thread exists; after stop() has joined it, a new one can be started.
  if (thread_.joinable()) return;
  stopping_ = false;
  cancel_ = false;
  thread_ = std::thread([this] { run(); });
}

void OutboxSender::stop() {
  {
    // Set under the lock so that run() cannot miss it between testing its condition and going to
    // sleep.
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  cancel_ = true;
  cv_.notify_all();
  // Joined without the lock, which run() needs in order to finish.
  if (thread_.joinable()) thread_.join();
}

void OutboxSender::configure(NotifySettings settings, PasswordSource password, int generation) {
  {
    std::lock_guard lock(mutex_);
    settings_ = std::move(settings);
    password_ = std::move(password);
    // A number other than the held one releases the mail; passing the same number again keeps the
    // hold.
    generation_ = generation;
    woken_ = true;
  }
  outbox_.make_due(Channel::mail, clock_());
  outbox_.make_due(Channel::webhook, clock_());
  cv_.notify_all();
}

void OutboxSender::wake() {
  {
    std::lock_guard lock(mutex_);
    woken_ = true;
  }
  cv_.notify_all();
}

// The caller holds mutex_. Only the channel is read, so a blank message with its channel set is
// enough to ask about a whole channel.
bool OutboxSender::sendable(const OutgoingMessage& m) const {
  if (m.channel == Channel::mail) return settings_.mail_enabled && held_generation_ != generation_;
  return settings_.webhook_enabled;
}

std::optional<OutgoingMessage> OutboxSender::next_sendable(double now) const {
  std::lock_guard lock(mutex_);
  // Each channel is asked separately, so held mail does not block webhooks. Due mail goes before
  // due webhooks, even older ones.
  for (const Channel c : {Channel::mail, Channel::webhook}) {
    OutgoingMessage probe;
    probe.channel = c;
    if (!sendable(probe)) continue;
    if (auto m = outbox_.next_due(now, c)) return m;
  }
  return std::nullopt;
}

// Takes mutex_ itself, so it must be called without it.
void OutboxSender::report(SenderReport r) {
  std::lock_guard lock(mutex_);
  if (r.kind == SenderReport::Kind::sent)
    last_error_.clear();
  else if (r.kind != SenderReport::Kind::refused_rcpt)
    last_error_ = r.reply;
  reports_.push_back(std::move(r));
}

int OutboxSender::drain_due() {
  int attempts = 0;
  // Messages that failed in this pass wait for their back-off, so the pass ends.
  while (auto m = next_sendable(clock_())) {
    // Copied under the lock, so a configure() during the send affects the next attempt, not this
    // one.
    ChannelConfig config;
    int generation = 0;
    PasswordSource password;
    {
      std::lock_guard lock(mutex_);
      if (stopping_) break;
      config.settings = settings_;
      config.cancel = &cancel_;
      generation = generation_;
      password = password_;
    }
    std::optional<std::string> store_error;
    if (m->channel == Channel::mail && password) {
      try {
        // A source that returns nothing means an empty password; one that throws leads to a retry
        // without contacting the server.
        config.password = password().value_or("");
      } catch (const std::exception& e) {
        store_error = e.what();
      }
    }
    ++attempts;
    SendResult result;
    if (store_error) {
      // Without its password a login would be refused and hold all mail.
      result = {SendResult::Kind::retry, *store_error, {}};
    } else {
      try {
        result = transport_.send(*m, config);
      } catch (const std::exception& e) {
        result = {SendResult::Kind::retry, e.what(), {}};
      }
    }
    try {
      if (result.kind == SendResult::Kind::sent) {
        // A message taken for some recipients is removed as well: the refused ones are reported,
        // not tried again.
        outbox_.remove(m->id);
        if (!result.refused.empty())
          report({SenderReport::Kind::refused_rcpt, m->channel, m->summary, result.reply,
                  result.refused});
        report({SenderReport::Kind::sent, m->channel, m->summary, result.reply, {}});
        continue;
      }
      OutgoingMessage failed = *m;
      failed.attempts += 1;
      failed.last_error = result.reply;
      // The later time takes the message out of this pass. A third failure at 1000 sets 1120.
      failed.next_attempt = clock_() + backoff(failed.attempts);
      outbox_.update(failed);
      if (result.kind == SendResult::Kind::auth_failed) {
        {
          std::lock_guard lock(mutex_);
          // The generation copied before the send: if configure() has brought a new one meanwhile,
          // the new settings are not held.
          held_generation_ = generation;
        }
        report({SenderReport::Kind::login_refused, m->channel, m->summary, result.reply, {}});
      } else {
        report({SenderReport::Kind::failed, m->channel, m->summary, result.reply, {}});
      }
    } catch (const std::exception& e) {
      // The outbox's folder went away or is full: the message stays in memory
      // and is tried again; the user is told the outbox cannot be written.
      report({SenderReport::Kind::disk_error, m->channel, m->summary, e.what(), {}});
      break;
    }
  }
  return attempts;
}

void OutboxSender::run() {
  set_current_thread_name("ORVIK notify");
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    // Released because drain_due() locks mutex_ itself.
    lock.unlock();
    drain_due();
    lock.lock();
    if (stopping_) break;
    // A wake during the pass found nobody waiting, so the flag calls for another pass before
    // sleeping.
    if (woken_) {
      woken_ = false;
      continue;
    }
    // Until the earliest message is due, or a minute (the clock may jump).
    double wait = 60.0;
    for (const Channel c : {Channel::mail, Channel::webhook}) {
      OutgoingMessage probe;
      probe.channel = c;
      // Held or disabled channels are left out; their overdue messages would otherwise cut the
      // wait to 0.05 s over and over.
      if (!sendable(probe)) continue;
      if (const auto next = outbox_.earliest(c))
        wait = std::min(wait, std::max(0.05, *next - clock_()));
    }
    cv_.wait_for(lock, std::chrono::duration<double>(wait), [this] { return stopping_ || woken_; });
    woken_ = false;
  }
}

std::vector<SenderReport> OutboxSender::take_reports() {
  std::lock_guard lock(mutex_);
  std::vector<SenderReport> out;
  // The swap leaves the list empty, so each report is handed out once.
  out.swap(reports_);
  return out;
}

OutboxSender::Status OutboxSender::status() const {
  std::lock_guard lock(mutex_);
  // The initial values -1 and -2 differ, so mail is not held before the first refusal.
  return {outbox_.size(), held_generation_ == generation_, last_error_};
}

}  // namespace kaldo
