// Alarm messages through libcurl to real servers on 127.0.0.1 (aiosmtpd with
// STARTTLS or TLS and a login, an HTTPS receiver), on certificates of a CA
// the test makes with openssl. The clocks are fake; the network is not.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>

#include "child_process.h"
#include "mail_decode.h"
#include "notify/remote_alerts.h"

namespace kaldo {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::base64_decode;
using testing::qp_decode;

// Binary mode keeps CRLF and every other byte as they are in the file.
std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A message as the server took it.
struct Received {
  std::string channel;
  std::vector<std::string> rcpt;
  std::string bytes;
  // Finds a header by its name at the start of a line and joins its folded lines. Only the CRLF of
  // a fold is dropped and the blank after it stays, so "a,\r\n b" reads as "a, b". A header that
  // is absent gives an empty string.
  std::string header(const std::string& name) const {
    // The first header starts the message: no line end before it.
    const std::string text = "\r\n" + bytes;
    const auto at = text.find("\r\n" + name + ": ");
    if (at == std::string::npos) return {};
    std::string value;
    // The 4 covers the CRLF before the name and the ": " after it.
    std::size_t i = at + name.size() + 4;
    // Folded lines continue the header.
    while (i < text.size()) {
      const auto end = text.find("\r\n", i);
      value += text.substr(i, end - i);
      i = end + 2;
      if (i >= text.size() || (text[i] != ' ' && text[i] != '\t')) break;
    }
    return value;
  }
  std::string subject() const {
    std::string out;
    const std::regex word(R"(=\?UTF-8\?B\?([A-Za-z0-9+/=]*)\?=)");
    const std::string raw = header("Subject");
    if (raw.find("=?") == std::string::npos) return raw;
    // The blanks between encoded words come from folding and are not part of the text, so only the
    // words are joined.
    for (std::sregex_iterator it(raw.begin(), raw.end(), word), end; it != end; ++it)
      out += base64_decode((*it)[1]);
    return out;
  }
  // The body begins after the first empty line, 4 bytes on from where its CRLF pair is found.
  std::string body() const { return qp_decode(bytes.substr(bytes.find("\r\n\r\n") + 4)); }
};

using testing::ChildProcess;

class Servers : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The process id keeps test programs running side by side out of each other's folders. The
    // folder is static because one CA serves the whole suite.
    ca_dir = fs::temp_directory_path() / ("kaldo_notify_ca_" + std::to_string(::getpid()));
    const std::string cmd =
        std::string("bash ") + KALDO_NOTIFY_SERVERS "/make_test_ca.sh '" + ca_dir.string() + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << "openssl could not make the test CA";
  }
  static void TearDownTestSuite() { fs::remove_all(ca_dir); }

  void SetUp() override {
    work = fs::temp_directory_path() /
           ("kaldo_notify_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(work);
    fs::create_directories(work);
    servers = start_servers("server");
    // Both ports must be known before base_settings(), which copies them into the settings.
    smtp_port = start(*servers, "smtp");
    https_port = start(*servers, "https");
    settings = base_settings();
  }
  void TearDown() override {
    // The alerts object goes first. It holds a raw pointer to the store and callbacks into this
    // fixture, and its outbox lies in the folder deleted below. The member order alone would not
    // do, since notes and the clocks are declared after it and so destroyed before it.
    alerts.reset();
    if (servers) servers->ask("quit");
    fs::remove_all(work);
  }

  // Starts one process that can run several servers, each on request. The cert argument names a
  // .pem and .key pair in the CA folder, and what arrives is written to the "received" folder,
  // where received() looks for it.
  std::unique_ptr<ChildProcess> start_servers(const std::string& cert) {
    return std::make_unique<ChildProcess>(
        "/usr/bin/python3",
        std::vector<std::string>{KALDO_NOTIFY_SERVERS "/notify_servers.py", "--cert",
                                 (ca_dir / (cert + ".pem")).string(), "--key",
                                 (ca_dir / (cert + ".key")).string(), "--out",
                                 (work / "received").string(), "--user", "logger", "--password",
                                 "right horse"});
  }
  // The answer is "ok " and the port number, so the number starts at index 3. Any other answer
  // fails the test and gives port 0.
  static int start(ChildProcess& p, const std::string& server) {
    const std::string answer = p.ask(server + " start");
    EXPECT_TRUE(answer.starts_with("ok ")) << answer;
    return answer.starts_with("ok ") ? std::stoi(answer.substr(3)) : 0;
  }

  AppSettings base_settings() const {
    AppSettings s;
    s.language = "PL";
    s.site_name = "Chłodnia 2";
    NotifySettings& n = s.notify;
    n.mail_enabled = true;
    n.smtp_host = "127.0.0.1";
    n.smtp_port = smtp_port;
    n.security = MailSecurity::starttls;
    n.smtp_user = "logger";
    n.sender = "logger@site.example";
    n.recipients = {"first@site.example", "second@site.example"};
    n.escalation = {"boss@site.example"};
    n.webhook_enabled = false;
    n.webhook_url = "https://127.0.0.1:" + std::to_string(https_port) + "/hook";
    // The client accepts the test servers' certificates only through this CA, which no system
    // trust list knows.
    n.ca_file = (ca_dir / "ca.pem").string();
    return s;
  }

  // Builds the alerts object as a program start would, on whatever the outbox folder already
  // holds. Calling it again within a test therefore acts as a restart.
  void make(const AppSettings& s, const std::string& password = "right horse") {
    // Without the reset, the new object would be built while the old one still existed, and both
    // would work on the same outbox.
    alerts.reset();
    store->write(MAIL_PASSWORD_SERVICE, mail_password_account(s.notify), password);
    RemoteAlertsOptions o;
    o.outbox_folder = work / "outbox";
    // Only a pointer is handed over, so the store has to outlive the alerts object.
    o.credentials = store.get();
    // There are two separate clocks. Tests move the epoch alone to let retries come due, and both
    // together when alarm time passes.
    o.epoch_seconds = [this] { return epoch; };
    o.monotonic = [this] { return mono; };
    o.local_now = [this] {
      return make_local(2027, 1, 9, 2, 0, 0) +
             std::chrono::microseconds(static_cast<long long>(mono * 1e6));
    };
    // With no sender thread, queued messages leave only when a test calls drain(), so nothing
    // depends on thread timing.
    o.sender_thread = false;
    o.host = "pc-chlodnia";
    o.note = [this](const NotifyNote& n) { notes.push_back(n); };
    alerts = std::make_unique<RemoteAlerts>(s, std::move(o));
  }

  // Moves both clocks, then reports the full list of standing alarms. With 0 seconds it reports at
  // the present moment, and an empty list means that the alarms have ended.
  void tick(const std::vector<Alarm>& standing, double seconds = 60) {
    mono += seconds;
    epoch += seconds;
    AlertUpdate u;
    u.standing = standing;
    alerts->alerts_changed(u);
  }
  // Sends what is due, then delivers the reports. The order matters, as a send can be reported
  // only once it has been tried.
  void drain() {
    alerts->sender().drain_due();
    alerts->deliver_reports();
  }

  std::vector<Received> received() const {
    std::vector<Received> out;
    std::vector<fs::path> files;
    if (fs::exists(work / "received"))
      for (const auto& e : fs::directory_iterator(work / "received"))
        if (e.path().extension() == ".json") files.push_back(e.path());
    // A directory is listed in no fixed order. Tests rely on the sorted file names giving the
    // messages in the order they arrived.
    std::sort(files.begin(), files.end());
    for (const fs::path& f : files) {
      const json j = json::parse(read_file(f));
      Received r;
      r.channel = j["channel"];
      // Only entries with envelope recipients have this key; for the others the list stays empty.
      if (j.contains("rcpt_tos")) r.rcpt = j["rcpt_tos"].get<std::vector<std::string>>();
      // The raw message is kept as base64 inside the JSON, so its line ends and bytes come back
      // unchanged.
      r.bytes = base64_decode(j["data"].get<std::string>());
      out.push_back(r);
    }
    return out;
  }

  bool noted(const std::string& key) const {
    return std::any_of(notes.begin(), notes.end(), [&](const auto& n) { return n.key == key; });
  }

  // Probe 2 appears as "S3" in the messages, because the texts count from 1.
  Alarm high(double since) const {
    Alarm a;
    a.probe = 2;
    a.status = ProbeStatus::alarm_high;
    a.reading = 9.5;
    a.threshold = 8.0;
    a.since = since;
    return a;
  }

  inline static fs::path ca_dir;
  fs::path work;
  std::unique_ptr<ChildProcess> servers;
  int smtp_port = 0;
  int https_port = 0;
  AppSettings settings;
  std::unique_ptr<CredentialStore> store = memory_credential_store();
  std::unique_ptr<RemoteAlerts> alerts;
  std::vector<NotifyNote> notes;
  double mono = 100.0;
  double epoch = 1'800'000'000.0;
};

// Does nothing unless KALDO_TEST_OUTPUT names a folder; then the raw message is saved there to be
// opened in a mail program.
void keep_for_the_record(const std::string& name, const std::string& bytes) {
  const char* out = std::getenv("KALDO_TEST_OUTPUT");
  if (out == nullptr) return;
  fs::create_directories(fs::path(out) / "notify");
  std::ofstream(fs::path(out) / "notify" / name, std::ios::binary) << bytes;
}

TEST_F(Servers, AnAlarmArrivesInEachLanguageWithItsHeadersSubjectAndBody) {
  struct Case {
    const char* language;
    const char* subject;
    std::vector<const char*> body;
  } cases[] = {
      {"PL",
       "[Chłodnia 2] ALARM: S3 ALARM GÓRNY 9.50 °C",
       {"Wystąpił alarm.", "Miejsce: Chłodnia 2", "Komputer: pc-chlodnia", "Sonda: S3",
        "Odczyt: 9.50 °C", "Próg: 8.00 °C", "UTC"}},
      {"UA",
       "[Chłodnia 2] ТРИВОГА: S3 ",
       {"Виникла тривога.", "Комп'ютер: pc-chlodnia", "Зонд: S3", "Показник: 9.50 °C",
        "Поріг: 8.00 °C"}},
      {"EN",
       "[Chłodnia 2] ALARM: S3 HIGH ALARM 9.50 °C",
       {"An alarm began.", "Site: Chłodnia 2", "Probe: S3", "Reading: 9.50 °C",
        "Threshold: 8.00 °C", "Standing now:"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language);
    // Each language starts with both folders gone, so exactly one message is expected per round.
    // make() then builds a fresh alerts object, to which the same alarm is new again.
    fs::remove_all(work / "received");
    fs::remove_all(work / "outbox");
    settings.language = c.language;
    make(settings);
    tick({high(mono)}, 0);
    drain();
    const auto got = received();
    ASSERT_EQ(got.size(), 1u);
    const Received& r = got[0];
    // These are the envelope recipients, the addresses the server was really given, not the ones
    // written in the To header.
    EXPECT_EQ(r.rcpt, (std::vector<std::string>{"first@site.example", "second@site.example"}));
    EXPECT_TRUE(r.subject().starts_with(c.subject)) << r.subject();
    EXPECT_NE(r.header("Subject").find("=?UTF-8?B?"), std::string::npos);
    EXPECT_TRUE(std::regex_search(
        r.header("Date"), std::regex(R"(^\w{3}, \d{1,2} \w{3} \d{4} \d\d:\d\d:\d\d [+-]\d{4}$)")))
        << r.header("Date");
    // The part after "@" comes from the host option set in make().
    EXPECT_TRUE(std::regex_search(r.header("Message-ID"), std::regex(R"(^<[^@]+@pc-chlodnia>$)")));
    EXPECT_EQ(r.header("Content-Type"), "text/plain; charset=UTF-8");
    EXPECT_EQ(r.header("Content-Transfer-Encoding"), "quoted-printable");
    for (const char* line : c.body) EXPECT_NE(r.body().find(line), std::string::npos) << line;
    keep_for_the_record(std::string("alarm_") + c.language + ".eml", r.bytes);
  }
}

TEST_F(Servers, RepeatEscalationAcknowledgementAndEndReachTheRightLists) {
  settings.language = "EN";
  settings.notify.webhook_enabled = true;
  make(settings);
  Alarm a = high(mono);
  tick({a}, 0);
  // 61 minutes take in the repeat at 30 and the escalation at 60 but stop short of the next
  // repeat. With the first message that makes three, all still queued until the drain below.
  for (int minute = 1; minute <= 61; ++minute) tick({a});
  drain();
  a.acknowledged = true;
  // This tick brings no message of its own. The acknowledgement mail comes from acknowledged_by(),
  // which also carries the name and the comment, and the empty tick after it brings the end.
  tick({a});
  alerts->acknowledged_by({a}, "Anna", "door shut");
  tick({});
  drain();

  std::vector<Received> mail, hooks;
  // Each event goes out on both channels, so the arrivals are split by channel and every list
  // keeps its own order of events.
  for (const Received& r : received()) (r.channel == "https" ? hooks : mail).push_back(r);
  ASSERT_EQ(mail.size(), 5u);
  const std::vector<std::string> first{"first@site.example", "second@site.example"};
  const std::vector<std::string> both{"first@site.example", "second@site.example",
                                      "boss@site.example"};
  EXPECT_TRUE(mail[0].subject().find("ALARM: S3") != std::string::npos) << mail[0].subject();
  EXPECT_EQ(mail[0].rcpt, first);
  EXPECT_NE(mail[1].subject().find("Alarm not acknowledged"), std::string::npos);
  EXPECT_EQ(mail[1].rcpt, first);
  EXPECT_NE(mail[2].subject().find("ESCALATION (60 min)"), std::string::npos);
  EXPECT_EQ(mail[2].rcpt, both);
  EXPECT_NE(mail[3].subject().find("Alarm acknowledged"), std::string::npos);
  EXPECT_NE(mail[3].body().find("Acknowledged by: Anna"), std::string::npos);
  EXPECT_NE(mail[3].body().find("Comment: door shut"), std::string::npos);
  EXPECT_EQ(mail[3].rcpt, both);
  EXPECT_NE(mail[4].subject().find("Alarm ended"), std::string::npos);
  EXPECT_EQ(mail[4].rcpt, both);

  ASSERT_EQ(hooks.size(), 5u);
  const json began = json::parse(hooks[0].bytes);
  EXPECT_EQ(began["event"], "alarm_began");
  EXPECT_EQ(began["alarms"][0]["probe"], "S3");
  // The webhook has the same five events in the same places as the mail list, so index 2 is the
  // escalation.
  EXPECT_EQ(json::parse(hooks[2].bytes)["event"], "alarm_escalated");
  EXPECT_EQ(json::parse(hooks[3].bytes)["who"], "Anna");
  EXPECT_EQ(json::parse(hooks[4].bytes)["event"], "alarm_ended");
}

TEST_F(Servers, AServerDownAtTheAlarmAndUpTenMinutesLaterGetsTheMessageOnce) {
  servers->ask("smtp stop");
  make(settings);
  tick({high(mono)}, 0);
  drain();
  EXPECT_TRUE(noted("notify_send_failed"));
  EXPECT_TRUE(received().empty());
  // Only the epoch moves and no alarms are reported, so no new notices arise. Each drain can do no
  // more than retry the one message already queued.
  for (int minute = 1; minute <= 10; ++minute) {
    epoch += 60;
    drain();
  }
  // The returned port is not used. The settings keep the one from SetUp(), so the delivery below
  // relies on the server coming back on the same port.
  start(*servers, "smtp");
  // The 30 minutes give the next retry time to come due, and then show that a delivered message is
  // not sent again.
  for (int minute = 1; minute <= 30; ++minute) {
    epoch += 60;
    drain();
  }
  EXPECT_EQ(received().size(), 1u);
  EXPECT_TRUE(noted("notify_delivered_again"));
  EXPECT_EQ(alerts->outbox().size(), 0u);
}

TEST_F(Servers, AWrongPasswordIsSaidClearlyAndTriedAgainOnlyAfterAChange) {
  make(settings, "wrong");
  tick({high(mono)}, 0);
  drain();
  ASSERT_TRUE(noted("notify_login_refused"));
  const auto refusal = std::find_if(notes.begin(), notes.end(),
                                    [](const auto& n) { return n.key == "notify_login_refused"; });
  // 535 is the SMTP reply for a failed login. The server's own words are passed on to the user.
  EXPECT_TRUE(refusal->detail.starts_with("535")) << refusal->detail;
  // A passing failure would be retried within an hour. A refused login is held instead, because
  // the same password would only be refused again.
  epoch += 3600;
  drain();
  EXPECT_TRUE(received().empty());
  EXPECT_TRUE(alerts->sender().status().mail_held);

  // The password is stored first, then configure() is called with the same settings. That call is
  // what lets the held message go.
  store->write(MAIL_PASSWORD_SERVICE, mail_password_account(settings.notify), "right horse");
  alerts->configure(settings);
  drain();
  EXPECT_EQ(received().size(), 1u);
}

TEST_F(Servers, ACertificateOfAnotherAuthorityIsRefusedAndNothingIsSent) {
  // The first process is ended and a new one started with the "other" certificate. The settings
  // still name ca.pem, so the client can't verify it and must break off before it hands over the
  // message.
  servers->ask("quit");
  servers = start_servers("other");
  settings.notify.smtp_port = start(*servers, "smtp");
  make(settings);
  tick({high(mono)}, 0);
  drain();
  EXPECT_TRUE(received().empty());
  ASSERT_TRUE(noted("notify_send_failed"));
  EXPECT_NE(notes.back().detail.find("certificate"), std::string::npos) << notes.back().detail;
  // The failure belongs to the connection, not the message, so the message stays queued for a
  // later try.
  EXPECT_EQ(alerts->outbox().size(), 1u) << "kept, not lost";
}

TEST_F(Servers, MessagesLeftByAKilledProgramAreSentOnceAfterTheRestart) {
  servers->ask("smtp stop");
  // The child gets its own copy of the fixture but shares the folders on disk. SIGKILL lets it run
  // no destructors and no TearDown(), which would otherwise stop the servers and delete the folder
  // the parent still needs.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The program: the alarm is queued while the server is down, then it dies.
    make(settings);
    // There is no drain here, so the message exists only in the outbox folder when the child dies.
    tick({high(mono)}, 0);
    ::kill(::getpid(), SIGKILL);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  // Makes sure that the child was ended by a signal and did not leave in some other way.
  ASSERT_TRUE(WIFSIGNALED(status));
  start(*servers, "smtp");
  make(settings);
  // The parent has reported no alarm itself, so this one message can only have been read back from
  // the folder.
  EXPECT_EQ(alerts->outbox().size(), 1u);
  // Repeated drains would show a second copy if the message stayed in the outbox after being sent.
  for (int i = 0; i < 3; ++i) drain();
  EXPECT_EQ(received().size(), 1u);
}

TEST_F(Servers, ARefusedAddressIsNamedAndTheOthersGetTheMessage) {
  settings.notify.recipients = {"first@site.example", "nobody@refused.example"};
  make(settings);
  tick({high(mono)}, 0);
  drain();
  const auto got = received();
  ASSERT_EQ(got.size(), 1u);
  // One refused recipient does not stop the mail: the server lists only the address it accepted.
  EXPECT_EQ(got[0].rcpt, std::vector<std::string>{"first@site.example"});
  const auto note = std::find_if(notes.begin(), notes.end(), [](const auto& n) {
    return n.key == "notify_recipients_refused";
  });
  ASSERT_NE(note, notes.end());
  // The note carries the refused address as its first argument, and the server's 550 reply in the
  // detail.
  EXPECT_EQ(note->args[0].second, "nobody@refused.example");
  EXPECT_NE(note->detail.find("550"), std::string::npos);
}

TEST_F(Servers, AWebhookThatAnswers500KeepsTheMessageAndSaysTheReply) {
  // With mail off, the alarm queues a single message, for the webhook, which makes the outbox
  // count of 1 below exact.
  settings.notify.mail_enabled = false;
  settings.notify.webhook_enabled = true;
  settings.notify.webhook_url = "https://127.0.0.1:" + std::to_string(https_port) + "/fail";
  make(settings);
  tick({high(mono)}, 0);
  drain();
  ASSERT_TRUE(noted("notify_send_failed"));
  // The detail is made of the status code and the text of the reply, so the receiver's own
  // explanation reaches the user.
  EXPECT_EQ(notes.back().detail, "HTTP 500: receiver broken on purpose");
  EXPECT_EQ(alerts->outbox().size(), 1u);
}

TEST_F(Servers, TlsFromTheFirstByteAndTheTestMessage) {
  settings.notify.security = MailSecurity::tls;
  // This is a further server in the same process with a port of its own; the STARTTLS one from
  // SetUp() keeps running.
  settings.notify.smtp_port = start(*servers, "smtps");
  make(settings);
  // send_test() returns its result directly, with no tick or drain. It uses the password passed in
  // and not the stored one, which is why "wrong" is refused below although the store holds the
  // right one.
  const SendResult ok = alerts->send_test(settings, "right horse", Channel::mail);
  EXPECT_EQ(ok.kind, SendResult::Kind::sent) << ok.reply;
  const SendResult refused = alerts->send_test(settings, "wrong", Channel::mail);
  EXPECT_EQ(refused.kind, SendResult::Kind::auth_failed);
  EXPECT_TRUE(refused.reply.starts_with("535")) << refused.reply;
  const auto got = received();
  // The refused attempt must leave nothing on the server, so only the first test message is there.
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].channel, "smtps");
  EXPECT_NE(got[0].subject().find("Wiadomość testowa"), std::string::npos);

  settings.notify.webhook_url = "https://127.0.0.1:" + std::to_string(https_port) + "/hook";
  // The webhook is still switched off in these settings, so a test message can be sent before the
  // channel is turned on.
  EXPECT_EQ(alerts->send_test(settings, "", Channel::webhook).kind, SendResult::Kind::sent);
}

}  // namespace
}  // namespace kaldo
