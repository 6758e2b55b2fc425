// Alarms for someone who is away: a listener of the session that turns its
// alerts into e-mails and webhook calls (notify_plan.h decides when). A
// thread of its own writes each into the outbox on disk at once (the synced
// write would stall the session's thread by milliseconds, more while the
// disk is busy) and another sends, so the session's thread waits on neither
// the disk nor the network. What went wrong comes back through `note` on
// the session's thread, for the event list.
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "i18n/i18n.h"
#include "logger/session_listener.h"
#include "model/entry_tag.h"
#include "notify/notify_plan.h"
#include "notify/outbox.h"
#include "notify/outbox_sender.h"
#include "notify/transport.h"
#include "secrets/credential_store.h"
#include "settings/settings.h"

namespace kaldo {

// The credential store's key of the mail password: the server and the user.
inline constexpr const char* MAIL_PASSWORD_SERVICE = "ORVIK KALDO8 PC Logger mail";
std::string mail_password_account(const NotifySettings& s);
// The webhook's URL, a secret of its own (it carries the receiver's token).
inline constexpr const char* WEBHOOK_SERVICE = "ORVIK KALDO8 PC Logger webhook";
inline constexpr const char* WEBHOOK_ACCOUNT = "url";

// An entry for the event list, as the session's add_note takes it.
struct NotifyNote {
  std::string key;
  EntryTag tag = EntryTag::warn;
  TrArgs args;
  std::string detail;  // the server's reply
};

// A test message sent now on the caller's thread, through no outbox, with
// these settings and password ("Send test message": it may outlive any
// RemoteAlerts, so it needs none).
SendResult send_test_message(const AppSettings& settings, const std::string& password,
                             Channel channel, const std::string& host, LocalTime now);

struct RemoteAlertsOptions {
  std::filesystem::path outbox_folder;     // <settings folder>/outbox
  std::unique_ptr<Transport> transport;    // empty: libcurl
  CredentialStore* credentials = nullptr;  // the mail password; none: no password
  std::function<double()> epoch_seconds;   // empty: the system clock
  std::function<double()> monotonic;       // empty: monotonic_seconds
  std::function<LocalTime()> local_now;    // empty: local_now
  bool sender_thread = true;               // false: the caller drains (tests)
  std::string host;                        // empty: the system's host name
  std::function<void(const NotifyNote&)> note;
};

class RemoteAlerts final : public SessionListener {
 public:
  // Reads what a previous run left in the outbox. Throws FileError when the
  // outbox folder cannot be made.
  RemoteAlerts(const AppSettings& settings, RemoteAlertsOptions options);
  ~RemoteAlerts() override;

  // The settings changed (the dialog): channels, timing, site, language.
  void configure(const AppSettings& settings);
  // An acknowledgement that knows who made it and why.
  void acknowledged_by(const std::vector<Alarm>& alarms, std::optional<std::string> who,
                       std::optional<std::string> comment);
  // send_test_message from this computer, now.
  SendResult send_test(const AppSettings& settings, const std::string& password, Channel channel);
  const std::string& host() const { return host_; }

  void state_changed(const SessionState& state) override;
  void alerts_changed(const AlertUpdate& update) override;
  void alarms_acknowledged(const std::vector<Alarm>& alarms) override;
  void alarms_acknowledged_by(const Acknowledgement& ack) override;
  void row_written(const Sample& sample, const std::filesystem::path& file) override;

  OutboxSender& sender() { return *sender_; }
  const Outbox& outbox() const { return *outbox_; }
  // Hands the sender's reports to `note` (called with every alert update).
  void deliver_reports();

 private:
  void queue(const std::vector<PlannedNotice>& notices);
  void queue_one(const PlannedNotice& planned);
  void add(OutgoingMessage m);
  // Into the outbox, on the writer's thread (or the caller's without threads).
  void write(OutgoingMessage m);
  void run_writer();
  // The date of the last daily message, beside the outbox's messages.
  std::filesystem::path daily_file() const;
  void tell(NotifyNote note);

  AppSettings settings_;
  RemoteAlertsOptions options_;
  std::string host_;
  std::string language_;
  NotifyPlanner planner_;
  std::unique_ptr<Outbox> outbox_;
  std::unique_ptr<Transport> transport_;
  std::unique_ptr<OutboxSender> sender_;
  int generation_ = 0;
  std::atomic<bool> told_full_{false};  // the writer's; reset by configure()

  std::mutex writer_mutex_;
  std::condition_variable writer_cv_;
  std::deque<OutgoingMessage> to_write_;
  std::vector<NotifyNote> writer_notes_;
  bool writer_stop_ = false;
  std::thread writer_;
  std::optional<std::string> failing_;  // the reply of the run of failures under way
};

}  // namespace kaldo
