#include "notify/remote_alerts.h"

#include <chrono>
#include <cstdio>
#include <fstream>

#include "common/atomic_file.h"
#include "common/file_error.h"
#include "core/thread_name.h"
#include "notify/host_name.h"
#include "notify/mail_message.h"

namespace kaldo {

namespace {

// What each probe is called in the messages.
std::vector<std::string> probe_labels(const AppSettings& settings) {
  std::vector<std::string> out;
  for (int p = 0; p < MAX_PROBES; ++p) out.push_back(probe_label(settings.alarms, p));
  return out;
}

double system_seconds() {
  return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

PlanTiming timing_of(const NotifySettings& n) {
  PlanTiming t;
  t.repeat_seconds = n.repeat_minutes * 60.0;
  t.escalate_seconds = n.escalate_minutes * 60.0;
  if (n.daily_enabled) t.daily_hour = n.daily_hour;
  return t;
}

const char* channel_name(Channel c) { return c == Channel::mail ? "e-mail" : "webhook"; }

}  // namespace

std::string mail_password_account(const NotifySettings& s) {
  return s.smtp_user + "@" + s.smtp_host;
}

RemoteAlerts::RemoteAlerts(const AppSettings& settings, RemoteAlertsOptions options)
    : settings_(settings), options_(std::move(options)) {
  if (!options_.epoch_seconds) options_.epoch_seconds = system_seconds;
  if (!options_.monotonic) options_.monotonic = monotonic_seconds;
  if (!options_.local_now) options_.local_now = [] { return kaldo::local_now(); };
  host_ = options_.host.empty() ? host_name() : options_.host;
  language_ = settings.language;
  outbox_ = std::make_unique<Outbox>(options_.outbox_folder);
  {
    std::ifstream in(daily_file());
    std::string text;
    int y = 0;
    unsigned m = 0, d = 0;
    if (std::getline(in, text) && std::sscanf(text.c_str(), "%d-%u-%u", &y, &m, &d) == 3) {
      const LocalDate date{std::chrono::year(y), std::chrono::month(m), std::chrono::day(d)};
      if (date.ok()) planner_.set_last_daily(date);
    }
  }
  transport_ = options_.transport ? std::move(options_.transport) : curl_transport();
  sender_ = std::make_unique<OutboxSender>(*outbox_, *transport_, options_.epoch_seconds);
  configure(settings);
  for (const auto& damaged : outbox_->damaged())
    tell({"notify_outbox_damaged", EntryTag::warn, {{"file", damaged.filename().string()}}, {}});
  if (options_.sender_thread) {
    sender_->start();
    writer_ = std::thread([this] { run_writer(); });
  }
}

RemoteAlerts::~RemoteAlerts() {
  if (writer_.joinable()) {
    {
      std::lock_guard lock(writer_mutex_);
      writer_stop_ = true;
    }
    writer_cv_.notify_one();
    writer_.join();
  }
  sender_->stop();
}

void RemoteAlerts::configure(const AppSettings& settings) {
  settings_ = settings;
  language_ = settings.language;
  planner_.set_timing(timing_of(settings.notify));
  planner_.set_place(settings.site_name, host_);
  planner_.set_probe_names(probe_labels(settings));
  CredentialStore* store = options_.credentials;
  const std::string account = mail_password_account(settings.notify);
  OutboxSender::PasswordSource password;
  if (store != nullptr)
    password = [store, account] { return store->read(MAIL_PASSWORD_SERVICE, account); };
  sender_->configure(settings.notify, std::move(password), ++generation_);
  told_full_ = false;
}

void RemoteAlerts::tell(NotifyNote note) {
  if (options_.note) options_.note(note);
}

void RemoteAlerts::add(OutgoingMessage m) {
  m.created = options_.epoch_seconds();
  m.next_attempt = m.created;
  if (!writer_.joinable()) {
    write(std::move(m));
    return;
  }
  {
    std::lock_guard lock(writer_mutex_);
    to_write_.push_back(std::move(m));
  }
  writer_cv_.notify_one();
}

void RemoteAlerts::write(OutgoingMessage m) {
  std::optional<NotifyNote> note;
  try {
    if (!outbox_->add(std::move(m))) {
      // Said once per run of refusals; what is queued stays queued.
      if (!told_full_)
        note = NotifyNote{"notify_outbox_full",
                          EntryTag::alarm,
                          {{"count", std::to_string(Outbox::CAPACITY)}},
                          {}};
      told_full_ = true;
    } else {
      told_full_ = false;
      sender_->wake();
    }
  } catch (const std::exception& e) {
    note = NotifyNote{"notify_outbox_unwritable", EntryTag::alarm, {}, e.what()};
  }
  if (!note) return;
  if (!writer_.joinable()) {
    tell(*note);
    return;
  }
  std::lock_guard lock(writer_mutex_);
  writer_notes_.push_back(std::move(*note));
}

void RemoteAlerts::run_writer() {
  set_current_thread_name("ORVIK outbox");
  std::unique_lock lock(writer_mutex_);
  for (;;) {
    writer_cv_.wait(lock, [this] { return writer_stop_ || !to_write_.empty(); });
    // Everything handed over is written before the thread ends.
    if (to_write_.empty()) return;
    OutgoingMessage m = std::move(to_write_.front());
    to_write_.pop_front();
    lock.unlock();
    write(std::move(m));
    lock.lock();
  }
}

void RemoteAlerts::queue_one(const PlannedNotice& planned) {
  const NotifySettings& n = settings_.notify;
  const NoticeText text = notice_text(planned.notice, language_);
  if (n.mail_enabled) {
    std::vector<std::string> to = n.recipients;
    if (planned.second_list)
      for (const std::string& r : n.escalation)
        if (std::find(to.begin(), to.end(), r) == to.end()) to.push_back(r);
    if (!to.empty()) {
      MailMessage mail;
      mail.from = n.sender;
      mail.to = to;
      mail.subject = text.subject;
      mail.body = text.body;
      mail.time = planned.notice.time;
      mail.utc_offset_minutes = planned.notice.utc_offset_minutes;
      mail.message_id = new_message_id(host_);
      OutgoingMessage m;
      m.channel = Channel::mail;
      m.to = std::move(to);
      m.payload = compose_mail(mail);
      m.summary = text.subject;
      add(std::move(m));
    }
  }
  // A URL that is not there (a lost credential store) queues nothing that
  // could never leave.
  if (n.webhook_enabled && valid_webhook_url(n.webhook_url)) {
    OutgoingMessage m;
    m.channel = Channel::webhook;
    m.payload = webhook_json(planned.notice, language_);
    m.summary = text.subject;
    add(std::move(m));
  }
}

void RemoteAlerts::queue(const std::vector<PlannedNotice>& notices) {
  for (const PlannedNotice& p : notices) queue_one(p);
}

void RemoteAlerts::state_changed(const SessionState& state) { language_ = state.language; }

void RemoteAlerts::alerts_changed(const AlertUpdate& update) {
  try {
    const auto before = planner_.last_daily();
    queue(planner_.alerts(update.standing, options_.monotonic(), options_.local_now()));
    // Kept, so that a restart within the hour sends no second daily message.
    if (planner_.last_daily() != before && planner_.last_daily())
      write_atomically(daily_file(), daily_file().string() + ".tmp",
                       format_date(*planner_.last_daily()));
  } catch (const std::exception& e) {
    tell({"notify_outbox_unwritable", EntryTag::alarm, {}, e.what()});
  }
  deliver_reports();
}

std::filesystem::path RemoteAlerts::daily_file() const {
  return options_.outbox_folder / "last_daily.txt";
}

void RemoteAlerts::alarms_acknowledged(const std::vector<Alarm>& alarms) {
  acknowledged_by(alarms, std::nullopt, std::nullopt);
}

void RemoteAlerts::alarms_acknowledged_by(const Acknowledgement& ack) {
  acknowledged_by(ack.alarms, ack.who, ack.comment);
}

void RemoteAlerts::acknowledged_by(const std::vector<Alarm>& alarms, std::optional<std::string> who,
                                   std::optional<std::string> comment) {
  queue(planner_.acknowledged(alarms, options_.local_now(), std::move(who), std::move(comment)));
}

void RemoteAlerts::row_written(const Sample& sample, const std::filesystem::path&) {
  planner_.row_written(sample.timestamp);
}

void RemoteAlerts::deliver_reports() {
  std::vector<NotifyNote> written;
  {
    std::lock_guard lock(writer_mutex_);
    written.swap(writer_notes_);
  }
  for (const NotifyNote& n : written) tell(n);
  for (const SenderReport& r : sender_->take_reports()) {
    const TrArgs channel{{"channel", channel_name(r.channel)}};
    switch (r.kind) {
      case SenderReport::Kind::sent:
        if (failing_) tell({"notify_delivered_again", EntryTag::info, channel, {}});
        failing_.reset();
        break;
      case SenderReport::Kind::failed:
        // A run of the same failure is one entry (the event list counts it).
        failing_ = r.reply;
        tell({"notify_send_failed", EntryTag::warn, channel, r.reply});
        break;
      case SenderReport::Kind::login_refused:
        failing_ = r.reply;
        tell({"notify_login_refused", EntryTag::alarm, {}, r.reply});
        break;
      case SenderReport::Kind::refused_rcpt: {
        std::string list;
        for (const std::string& a : r.refused) list += (list.empty() ? "" : ", ") + a;
        tell({"notify_recipients_refused", EntryTag::warn, {{"addresses", list}}, r.reply});
        break;
      }
      case SenderReport::Kind::disk_error:
        tell({"notify_outbox_unwritable", EntryTag::alarm, {}, r.reply});
        break;
    }
  }
}

SendResult RemoteAlerts::send_test(const AppSettings& settings, const std::string& password,
                                   Channel channel) {
  return send_test_message(settings, password, channel, host_, options_.local_now());
}

SendResult send_test_message(const AppSettings& settings, const std::string& password,
                             Channel channel, const std::string& host, LocalTime now) {
  NotifyPlanner planner;
  planner.set_place(settings.site_name, host);
  planner.set_probe_names(probe_labels(settings));
  const Notice notice = planner.test_notice(now);
  const NoticeText text = notice_text(notice, settings.language);
  OutgoingMessage m;
  m.channel = channel;
  m.summary = text.subject;
  if (channel == Channel::mail) {
    MailMessage mail;
    mail.from = settings.notify.sender;
    mail.to = settings.notify.recipients;
    mail.subject = text.subject;
    mail.body = text.body;
    mail.time = notice.time;
    mail.utc_offset_minutes = notice.utc_offset_minutes;
    mail.message_id = new_message_id(host);
    m.to = mail.to;
    m.payload = compose_mail(mail);
  } else {
    m.payload = webhook_json(notice, settings.language);
  }
  return curl_transport()->send(m, {settings.notify, password});
}

}  // namespace kaldo
