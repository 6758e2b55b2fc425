/*
 * Runs RemoteAlerts from an alarm update to the messages queued in its outbox, and on through its
 * sender to a counting transport. In the fixture the sender's thread is off and the clocks are
 * fake: tick() moves time and hands over the standing alarms, and nothing is sent until a test
 * calls drain_due(). Calling make() again on the same folder plays a restart. One test uses the
 * real threads and clocks, and the last one checks how LoggerSession gathers repeated notes.
 */
#include "notify/remote_alerts.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "logger/logger_session.h"

namespace kaldo {
namespace {

namespace fs = std::filesystem;

class CountingTransport final : public Transport {
 public:
  // Given to every message until a test changes it, which lets a server fail first and recover
  // later.
  SendResult answer{SendResult::Kind::sent, "250 OK", {}};
  std::vector<OutgoingMessage> taken;
  SendResult send(const OutgoingMessage& m, const ChannelConfig&) override {
    if (answer.kind == SendResult::Kind::sent) taken.push_back(m);
    return answer;
  }
};

AppSettings notify_settings() {
  AppSettings s;
  s.language = "EN";
  s.site_name = "Cold room";
  s.notify.mail_enabled = true;
  s.notify.smtp_host = "mail.example";
  s.notify.sender = "logger@example.com";
  s.notify.recipients = {"a@example.com", "b@example.com"};
  s.notify.escalation = {"boss@example.com", "b@example.com"};
  s.notify.webhook_enabled = true;
  s.notify.webhook_url = "https://hooks.example/x";
  return s;
}

class Remote : public testing::Test {
 protected:
  void SetUp() override {
    fs::remove_all(folder);
    make(notify_settings());
  }
  void TearDown() override {
    alerts.reset();
    fs::remove_all(folder);
  }
  void make(const AppSettings& s) {
    // The old run must end before a new one opens the same folder.
    alerts.reset();
    auto t = std::make_unique<CountingTransport>();
    // The options take ownership of the transport, so this pointer is good only as long as the
    // present alerts object.
    transport = t.get();
    RemoteAlertsOptions o;
    o.outbox_folder = folder;
    o.transport = std::move(t);
    o.epoch_seconds = [this] { return epoch; };
    o.monotonic = [this] { return mono; };
    // The wall clock is 02:00 plus the monotonic time, so 3660 s after the start it reads 03:01.
    // The clocks belong to the fixture and run on across make().
    o.local_now = [this] {
      return make_local(2027, 1, 9, 2, 0, 0) +
             std::chrono::microseconds(static_cast<long long>(mono * 1e6));
    };
    o.sender_thread = false;
    o.host = "pc-01";
    o.note = [this](const NotifyNote& n) { notes.push_back(n); };
    alerts = std::make_unique<RemoteAlerts>(s, std::move(o));
  }
  // Both clocks move before the update is handed over; with 0 seconds the update comes at the
  // present time.
  void tick(const std::vector<Alarm>& standing, double seconds = 60) {
    mono += seconds;
    epoch += seconds;
    AlertUpdate u;
    u.standing = standing;
    alerts->alerts_changed(u);
  }
  Alarm alarm() const {
    Alarm a;
    a.probe = 4;
    a.status = ProbeStatus::alarm_low;
    a.reading = -1.25;
    a.threshold = 2.0;
    // Taken from the clock at the moment of the call. An alarm with another start time counts as a
    // new one, so a test that follows one alarm over time has to keep this value.
    a.since = mono;
    return a;
  }

  fs::path folder = testing::TempDir() + "remote_" +
                    testing::UnitTest::GetInstance()->current_test_info()->name();
  double mono = 0;
  double epoch = 1'800'000'000.0;
  CountingTransport* transport = nullptr;
  std::unique_ptr<RemoteAlerts> alerts;
  std::vector<NotifyNote> notes;
};

TEST_F(Remote, AnAlarmGoesByMailAndWebhookThroughTheOutbox) {
  tick({alarm()}, 0);
  const auto queued = alerts->outbox().messages();
  ASSERT_EQ(queued.size(), 2u);
  EXPECT_EQ(queued[0].channel, Channel::mail);
  EXPECT_EQ(queued[0].to, (std::vector<std::string>{"a@example.com", "b@example.com"}));
  EXPECT_NE(queued[0].payload.find("From: <logger@example.com>"), std::string::npos);
  // Probe 4 is shown as S5: the index counts from zero, the label from one.
  EXPECT_EQ(queued[0].summary, "[Cold room] ALARM: S5 LOW ALARM -1.25 °C");
  EXPECT_EQ(queued[1].channel, Channel::webhook);
  EXPECT_NE(queued[1].payload.find("\"event\":\"alarm_began\""), std::string::npos);

  alerts->sender().drain_due();
  EXPECT_EQ(transport->taken.size(), 2u);
  EXPECT_EQ(alerts->outbox().size(), 0u);
}

TEST_F(Remote, EscalationAddsTheSecondListOnceWithoutRepeatingAnAddress) {
  // Built once and reused, because calling alarm() every minute would move its start along with
  // the clock.
  const Alarm a = alarm();
  tick({a}, 0);
  for (int minute = 1; minute <= 60; ++minute) tick({a});
  std::vector<std::vector<std::string>> mail_to;
  for (const auto& m : alerts->outbox().messages())
    if (m.channel == Channel::mail) mail_to.push_back(m.to);
  ASSERT_EQ(mail_to.size(), 3u) << "began, repeated at 30 min, escalated at 60 min";
  // The repeat at 30 minutes still goes to the first list alone; the second list joins at 60, with
  // the address they share named once.
  EXPECT_EQ(mail_to[1].size(), 2u);
  EXPECT_EQ(mail_to[2],
            (std::vector<std::string>{"a@example.com", "b@example.com", "boss@example.com"}));
}

TEST_F(Remote, FailuresComeBackAsNotesAndDeliveryAgainIsSaid) {
  transport->answer = {SendResult::Kind::retry, "421 4.3.2 Service not available", {}};
  tick({alarm()}, 0);
  alerts->sender().drain_due();
  // The argument is built before tick() moves the clock, so its start is still 0 and this is the
  // same alarm, not a new one.
  tick({alarm()}, 1);
  ASSERT_FALSE(notes.empty());
  EXPECT_EQ(notes[0].key, "notify_send_failed");
  EXPECT_EQ(notes[0].detail, "421 4.3.2 Service not available");

  notes.clear();
  transport->answer = {SendResult::Kind::sent, "250 OK", {}};
  // Only the epoch clock moves. An hour is longer than any back-off, so the failed messages are
  // due again.
  epoch += 3600;
  alerts->sender().drain_due();
  alerts->deliver_reports();
  ASSERT_FALSE(notes.empty());
  EXPECT_EQ(notes.back().key, "notify_delivered_again");
}

TEST_F(Remote, MessagesLeftByAKilledRunAreSentByTheNextOnce) {
  tick({alarm()}, 0);
  ASSERT_EQ(alerts->outbox().size(), 2u);
  make(notify_settings());  // a new run over the same folder
  EXPECT_EQ(alerts->outbox().size(), 2u);
  alerts->sender().drain_due();
  // The second pass shows that messages already sent are not sent again.
  alerts->sender().drain_due();
  // make() put in a new transport, so this counts the sends of the second run alone.
  EXPECT_EQ(transport->taken.size(), 2u);
}

TEST_F(Remote, ARestartWithinTheHourSendsNoSecondDailyMessage) {
  AppSettings s = notify_settings();
  // With mail as the only channel, one daily message is one entry in the outbox.
  s.notify.webhook_enabled = false;
  s.notify.daily_enabled = true;
  s.notify.daily_hour = 3;  // the fake wall clock starts at 02:00
  make(s);
  tick({}, 3600 + 60);  // 03:01
  ASSERT_EQ(alerts->outbox().size(), 1u);
  EXPECT_NE(alerts->outbox().messages()[0].summary.find("Still logging"), std::string::npos);
  // The clock still reads 03:01 and nothing was drained, so a second daily message would make the
  // size 2.
  make(s);
  tick({}, 60);  // 03:02, a new run
  EXPECT_EQ(alerts->outbox().size(), 1u);
}

TEST_F(Remote, WithItsThreadsEverythingHandedOverIsWrittenAndSent) {
  // Ends the fixture's own object, so that only one works on the folder.
  alerts.reset();
  auto t = std::make_unique<CountingTransport>();
  CountingTransport* counting = t.get();
  RemoteAlertsOptions o;
  o.outbox_folder = folder;
  o.transport = std::move(t);
  o.host = "pc-01";
  auto threaded = std::make_unique<RemoteAlerts>(notify_settings(), std::move(o));
  Alarm a = alarm();
  const double start = monotonic_seconds();  // its clocks are the real ones
  for (int i = 0; i < 10; ++i) {
    a.since = start + i * 1e-3;  // each a new alarm: the last one ends, this one begins
    AlertUpdate u;
    u.standing = {a};
    threaded->alerts_changed(u);
  }
  for (int i = 0; i < 1000 && (threaded->outbox().size() > 0 || counting->taken.size() < 38); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(threaded->outbox().size(), 0u);
  threaded->sender().stop();  // the transport is read only after its thread ended
  // 10 began and 9 ended make 19 events, as the last alarm is still standing; two channels make
  // 38.
  EXPECT_EQ(counting->taken.size(), 38u) << "10 began and 9 ended, by mail and webhook";
  threaded.reset();
  // Opens the folder afresh, which shows that the files are gone and not just the entries in
  // memory.
  EXPECT_EQ(Outbox(folder).size(), 0u);
}

TEST_F(Remote, NoChannelOnMeansNothingQueued) {
  AppSettings s = notify_settings();
  s.notify.mail_enabled = false;
  s.notify.webhook_enabled = false;
  make(s);
  tick({alarm()}, 0);
  EXPECT_EQ(alerts->outbox().size(), 0u);
}

TEST_F(Remote, TheSessionCountsARunOfTheSameNoteOnOneEntry) {
  SessionOptions options;
  options.acquisition = false;
  // Does nothing, so the test writes no settings.
  options.save_settings = [](const AppSettings&) {};
  LoggerSession session(AppSettings{}, options);
  session.add_note("notify_send_failed", EntryTag::warn, {{"channel", "e-mail"}}, "421 busy");
  session.add_note("notify_send_failed", EntryTag::warn, {{"channel", "e-mail"}}, "421 busy");
  // Same key and channel but another detail, which starts a new entry instead of adding to the
  // count.
  session.add_note("notify_send_failed", EntryTag::warn, {{"channel", "e-mail"}}, "535 denied");
  const auto& entries = session.entries().newest_first();
  ASSERT_EQ(entries.size(), 2u);
  // Newest first: the single 535 note leads, and the two 421 notes share the entry after it.
  EXPECT_EQ(entries[0].detail, "535 denied");
  EXPECT_EQ(entries[1].repeats, 2);
}

}  // namespace
}  // namespace kaldo
