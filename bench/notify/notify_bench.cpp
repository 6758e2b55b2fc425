// Alarm messages leaving while the window runs: 100 messages queued by the
// session's thread and sent by the sender's thread to the local mail server
// (aiosmtpd on 127.0.0.1 with STARTTLS and a login, as in tests/notify).
// Reported: the session thread's longest stall in one alert update (two
// messages planned, composed and handed to the outbox's writer thread)
// against its floor, composing the same two messages bare, measured in the
// same run; what the writer thread pays per message (a synced file on disk);
// and the drain time per message against one bare send over the same
// transport.
//   bench_notify            (figures on standard output)
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <numeric>
#include <thread>

#include "../../tests/support/child_process.h"
#include "bench_files.h"
#include "common/atomic_file.h"
#include "notify/mail_message.h"
#include "notify/notice.h"
#include "notify/remote_alerts.h"

namespace {

namespace fs = std::filesystem;
using namespace kaldo;
using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point t) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main() {
  const fs::path work = bench::scratch_folder("notify");
  const fs::path ca = work / "ca";
  const std::string make_ca =
      std::string("bash ") + KALDO_NOTIFY_SERVERS "/make_test_ca.sh '" + ca.string() + "'";
  if (std::system(make_ca.c_str()) != 0) {
    std::cerr << "openssl could not make the test CA\n";
    return 1;
  }
  testing::ChildProcess servers(
      "/usr/bin/python3",
      {KALDO_NOTIFY_SERVERS "/notify_servers.py", "--cert", (ca / "server.pem").string(), "--key",
       (ca / "server.key").string(), "--out", (work / "received").string(), "--user", "logger",
       "--password", "right horse"});
  const std::string answer = servers.ask("smtp start");
  if (!answer.starts_with("ok ")) {
    std::cerr << "mail server: " << answer << "\n";
    return 1;
  }

  AppSettings s;
  s.language = "PL";
  s.site_name = "Chłodnia 2";
  s.notify.mail_enabled = true;
  s.notify.smtp_host = "127.0.0.1";
  s.notify.smtp_port = std::stoi(answer.substr(3));
  s.notify.smtp_user = "logger";
  s.notify.sender = "logger@site.example";
  s.notify.recipients = {"duty@site.example", "night@site.example"};
  s.notify.ca_file = (ca / "ca.pem").string();
  auto store = memory_credential_store();
  store->write(MAIL_PASSWORD_SERVICE, mail_password_account(s.notify), "right horse");

  // Floor of one send: the same transport, one message, no outbox.
  std::vector<double> bare_sends;
  for (int i = 0; i < 5; ++i) {
    const auto t = Clock::now();
    const SendResult r = send_test_message(s, "right horse", Channel::mail, "pc", local_now());
    if (r.kind != SendResult::Kind::sent) {
      std::cerr << "bare send failed: " << r.reply << "\n";
      return 1;
    }
    bare_sends.push_back(ms_since(t));
  }

  // The outbox lives in the settings folder, on a disk: here the working
  // folder, not the scratch folder's memory file system.
  const fs::path disk = fs::current_path() / ("bench_notify_outbox_" + std::to_string(getpid()));
  fs::remove_all(disk);
  RemoteAlertsOptions o;
  o.outbox_folder = disk;
  o.credentials = store.get();
  o.host = "pc-chlodnia";
  RemoteAlerts alerts(s, std::move(o));

  // Floor of one update: a synced write of a message file of the same size.
  const std::string sample_bytes(2600, 'x');
  std::vector<double> bare_writes;
  for (int i = 0; i < 20; ++i) {
    const auto t = Clock::now();
    write_atomically(disk / "floor.msg", disk / "floor.tmp", sample_bytes);
    bare_writes.push_back(ms_since(t));
  }

  // Floor of one update: two messages composed, nothing else.
  std::vector<double> bare_composes;
  for (int i = 0; i < 50; ++i) {
    Notice n;
    n.kind = NoticeKind::began;
    n.site = s.site_name;
    n.host = "pc-chlodnia";
    n.time = local_now();
    AlarmFacts f;
    f.probe = i % 8;
    f.status = ProbeStatus::alarm_high;
    f.reading = 9.0;
    f.threshold = 8.0;
    n.alarms = {f};
    n.standing = {f};
    const auto t = Clock::now();
    for (int k = 0; k < 2; ++k) {
      const NoticeText text = notice_text(n, s.language);
      MailMessage m{s.notify.sender,
                    s.notify.recipients,
                    text.subject,
                    text.body,
                    n.time,
                    60,
                    new_message_id("pc-chlodnia")};
      if (compose_mail(m).empty()) return 1;
    }
    bare_composes.push_back(ms_since(t));
  }

  // 50 updates, each ending one alarm and starting the next: 100 messages.
  std::vector<double> updates;
  const auto drain_start = Clock::now();
  const double now0 = monotonic_seconds();
  for (int i = 0; i < 50; ++i) {
    Alarm a;
    a.probe = i % 8;
    a.status = ProbeStatus::alarm_high;
    a.reading = 9.0 + i * 0.01;
    a.threshold = 8.0;
    a.since = now0 + i;
    AlertUpdate u;
    u.standing = {a};
    const auto t = Clock::now();
    alerts.alerts_changed(u);
    updates.push_back(ms_since(t));
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  AlertUpdate last;
  last.standing = {};
  auto t = Clock::now();
  alerts.alerts_changed(last);
  updates.push_back(ms_since(t));
  const std::size_t queued_total = 100;  // 50 alarms began, 50 ended
  while (alerts.outbox().size() > 0 && ms_since(drain_start) < 120000)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  const double drain_ms = ms_since(drain_start);
  // Reports are taken on the session's thread, as the window would.
  t = Clock::now();
  alerts.deliver_reports();
  const double reports_ms = ms_since(t);

  const std::size_t left = alerts.outbox().size();
  fs::remove(disk / "floor.msg");
  std::cout << "messages queued:                 " << queued_total << " (left unsent: " << left
            << ")\n";
  std::cout << "session thread, one update:      median " << median(updates) << " ms, longest "
            << *std::max_element(updates.begin(), updates.end()) << " ms (goal <= 5 ms)\n";
  std::cout << "  floor, two messages composed:  median " << median(bare_composes)
            << " ms, longest " << *std::max_element(bare_composes.begin(), bare_composes.end())
            << " ms\n";
  std::cout << "outbox writer thread, one file:  median " << median(bare_writes) << " ms, longest "
            << *std::max_element(bare_writes.begin(), bare_writes.end())
            << " ms (synced, on disk)\n";
  std::cout << "  reports taken afterwards:      " << reports_ms << " ms\n";
  std::cout << "drained to the server:           " << drain_ms << " ms, "
            << drain_ms / static_cast<double>(queued_total) << " ms per message\n";
  std::cout << "  floor, one bare send:          median " << median(bare_sends) << " ms\n";
  servers.ask("quit");
  fs::remove_all(work);
  fs::remove_all(disk);
  return left == 0 ? 0 : 1;
}
