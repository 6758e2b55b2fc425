/*
 * Drives OutboxSender against an Outbox on disk, with a scripted server and a clock that the tests
 * move by hand, so hours of back-off pass in an instant. A test sets the transport's answer,
 * queues messages and runs passes; what the server answered decides whether a message leaves the
 * box, waits for a later try or is held with its channel. The checks then read the box, the
 * transport's counts and the sender's reports or status. One test lets the sender's own thread do
 * the passes instead.
 */
#include "notify/outbox_sender.h"

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <functional>

namespace kaldo {
namespace {

namespace fs = std::filesystem;

// A server that answers from a script: a function of the attempt and the
// settings it was given.
class ScriptedTransport final : public Transport {
 public:
  // Must be set before the first send, since calling an empty std::function throws
  // std::bad_function_call.
  std::function<SendResult(const OutgoingMessage&, const ChannelConfig&)> answer;
  std::vector<OutgoingMessage> taken;
  // Counts tries whatever their result, while taken grows only on sent: six attempts can stand
  // beside one taken message.
  int attempts = 0;
  SendResult send(const OutgoingMessage& m, const ChannelConfig& c) override {
    ++attempts;
    SendResult r = answer(m, c);
    if (r.kind == SendResult::Kind::sent) taken.push_back(m);
    return r;
  }
};

class Sender : public testing::Test {
 protected:
  void SetUp() override {
    // A run that was killed skips TearDown, and the files it left would be loaded as queued
    // messages.
    fs::remove_all(folder);
    box = std::make_unique<Outbox>(folder);
    sender = std::make_unique<OutboxSender>(*box, transport, [this] { return now; });
    NotifySettings s;
    s.mail_enabled = true;
    s.webhook_enabled = true;
    s.smtp_host = "mail.example";
    configure(s, "secret");
  }
  void TearDown() override {
    // The sender was built on *box, so it goes first; the folder is deleted once both are gone.
    sender.reset();
    box.reset();
    fs::remove_all(folder);
  }
  // Keeps the settings so that a test can pass them again with one thing changed, and hands over a
  // higher generation on each call. The password is captured by value because the function can be
  // called after this one has returned.
  void configure(NotifySettings s, std::string password) {
    settings = s;
    sender->configure(
        s, [password] { return std::optional<std::string>(password); }, ++generation);
  }
  void queue(Channel c, std::string summary) {
    OutgoingMessage m;
    m.channel = c;
    m.summary = std::move(summary);
    m.next_attempt = now;
    box->add(m);
  }
  // The sender's passes once a second of fake time for `seconds`.
  void run_for(double seconds) {
    // The clock moves after each pass, so the first pass is at the present time and the last one
    // second before the end: run_for(1) is a single pass at now, run_for(20) covers seconds 0 to
    // 19 and leaves the clock at 20.
    const double end = now + seconds;
    while (now < end) {
      sender->drain_due();
      now += 1.0;
    }
  }

  // Named after the running test, so that tests run side by side do not share a folder.
  fs::path folder = testing::TempDir() + "sender_" +
                    testing::UnitTest::GetInstance()->current_test_info()->name();
  double now = 1'800'000'000.0;
  ScriptedTransport transport;
  std::unique_ptr<Outbox> box;
  std::unique_ptr<OutboxSender> sender;
  NotifySettings settings;
  int generation = 0;
};

TEST_F(Sender, ServerDownAtTheAlarmAndUpTenMinutesLaterDeliversOnce) {
  // The tries fall at 0, 30, 90, 210, 450 and 930 s: five come before the 600 s mark and fail, the
  // sixth is sent.
  const double up_at = now + 600;
  transport.answer = [&](const OutgoingMessage&, const ChannelConfig&) {
    return now < up_at ? SendResult{SendResult::Kind::retry, "Connection refused", {}}
                       : SendResult{SendResult::Kind::sent, "250 OK", {}};
  };
  queue(Channel::mail, "alarm");
  run_for(30 * 60);
  ASSERT_EQ(transport.taken.size(), 1u);
  EXPECT_EQ(box->size(), 0u);
  // Back-off: 30, 60, 120, 240, 480 s: six attempts, the last after the server came up.
  EXPECT_EQ(transport.attempts, 6);
  const auto reports = sender->take_reports();
  ASSERT_FALSE(reports.empty());
  EXPECT_EQ(reports.front().kind, SenderReport::Kind::failed);
  EXPECT_EQ(reports.front().reply, "Connection refused");
  EXPECT_EQ(reports.back().kind, SenderReport::Kind::sent);
}

TEST_F(Sender, ARefusedLoginHoldsMailUntilThePasswordChanges) {
  transport.answer = [&](const OutgoingMessage& m, const ChannelConfig& c) {
    if (m.channel == Channel::webhook) return SendResult{SendResult::Kind::sent, "HTTP 200", {}};
    return c.password == "right"
               ? SendResult{SendResult::Kind::sent, "250 OK", {}}
               : SendResult{SendResult::Kind::auth_failed, "535 5.7.8 Authentication failed", {}};
  };
  queue(Channel::mail, "alarm");
  // Three hours is far beyond the longest back-off of 900 s, so a refusal treated as an ordinary
  // retry would show up as many more attempts.
  run_for(3 * 3600);
  EXPECT_EQ(transport.attempts, 1) << "a refused login is not tried again by itself";
  EXPECT_TRUE(sender->status().mail_held);
  EXPECT_EQ(sender->status().last_error, "535 5.7.8 Authentication failed");

  queue(Channel::webhook, "alarm");
  run_for(2);
  EXPECT_EQ(transport.taken.size(), 1u) << "the webhook is not held with the mail";

  // Same settings with another password: the held mail goes out within two passes, without being
  // queued again.
  configure(settings, "right");
  run_for(2);
  EXPECT_EQ(transport.taken.size(), 2u);
  EXPECT_FALSE(sender->status().mail_held);
  EXPECT_EQ(box->size(), 0u);
}

TEST_F(Sender, AWebhookThatAnswers500IsTriedAgainAndKeptMeanwhile) {
  int failures = 3;
  transport.answer = [&](const OutgoingMessage&, const ChannelConfig&) {
    // The old value is compared before it drops, so 3, 2 and 1 give a failure and the fourth try
    // is sent.
    return failures-- > 0 ? SendResult{SendResult::Kind::retry, "HTTP 500: boom", {}}
                          : SendResult{SendResult::Kind::sent, "HTTP 204", {}};
  };
  queue(Channel::webhook, "alarm");
  run_for(20);
  EXPECT_EQ(box->size(), 1u);
  EXPECT_EQ(box->messages()[0].last_error, "HTTP 500: boom");
  EXPECT_EQ(box->messages()[0].attempts, 1);
  // Goes on from second 20 to 229, which takes in the tries at 30, 90 and 210 s; the last of them
  // is the one that succeeds.
  run_for(30 + 60 + 120);
  EXPECT_EQ(transport.taken.size(), 1u);
  EXPECT_EQ(box->size(), 0u);
}

TEST_F(Sender, RefusedRecipientsAreReportedWhileTheOthersGetTheMessage) {
  transport.answer = [&](const OutgoingMessage&, const ChannelConfig&) {
    return SendResult{SendResult::Kind::sent, "250 OK", {"nobody@bad.example"}};
  };
  queue(Channel::mail, "alarm");
  run_for(1);
  const auto reports = sender->take_reports();
  // One send gives two reports, the refused addresses first. The message still leaves the box, so
  // the others do not get it twice.
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_EQ(reports[0].kind, SenderReport::Kind::refused_rcpt);
  EXPECT_EQ(reports[0].refused, std::vector<std::string>{"nobody@bad.example"});
  EXPECT_EQ(box->size(), 0u);
}

TEST_F(Sender, AChannelSwitchedOffKeepsItsMessagesUntilItIsOnAgain) {
  transport.answer = [&](const OutgoingMessage&, const ChannelConfig&) {
    return SendResult{SendResult::Kind::sent, "250 OK", {}};
  };
  NotifySettings off = settings;
  off.mail_enabled = false;
  configure(off, "secret");
  queue(Channel::mail, "alarm");
  run_for(60);
  EXPECT_EQ(transport.attempts, 0);
  EXPECT_EQ(box->size(), 1u);
  off.mail_enabled = true;
  configure(off, "secret");
  run_for(1);
  EXPECT_EQ(box->size(), 0u);
}

TEST_F(Sender, TheThreadSendsWhatIsQueuedAndStops) {
  // Set before start(), because the thread may call it from then on.
  transport.answer = [&](const OutgoingMessage&, const ChannelConfig&) {
    return SendResult{SendResult::Kind::sent, "250 OK", {}};
  };
  sender->start();
  queue(Channel::mail, "alarm");
  sender->wake();
  // Waits at most 500 times 10 ms, five seconds, so a thread that never sends fails the test
  // instead of hanging it.
  for (int i = 0; i < 500 && box->size() > 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  // Stopped before taken is read, as the vector has no lock and the thread writes to it.
  sender->stop();
  EXPECT_EQ(box->size(), 0u);
  EXPECT_EQ(transport.taken.size(), 1u);
}

// The message's file cannot be rewritten or removed (a folder in its place,
// which even root cannot write as a file): the server must not be asked
// again and again, neither for a failure whose back-off cannot be written
// nor for a message that was sent but whose file stays.
TEST_F(Sender, AnOutboxThatCannotBeWrittenDoesNotMakeTheSenderHammerTheServer) {
  for (const bool server_takes_it : {false, true}) {
    SCOPED_TRACE(server_takes_it ? "sent" : "refused");
    transport.attempts = 0;
    transport.answer = [&](const OutgoingMessage&, const ChannelConfig&) {
      return server_takes_it ? SendResult{SendResult::Kind::sent, "250 OK", {}}
                             : SendResult{SendResult::Kind::retry, "451 later", {}};
    };
    queue(Channel::mail, "alarm");
    const std::string id = box->messages().back().id;
    for (const char* ext : {".msg", ".tmp"}) {
      // The real file has to go first, since a directory cannot be made where a file stands. The
      // inner folder keeps the directory from being empty, so a plain remove fails on it as well.
      fs::remove(folder / (id + ext));
      fs::create_directories(folder / (id + ext) / "in the way");
    }
    for (int i = 0; i < 20; ++i) sender->drain_due();  // the same instant, twenty passes
    EXPECT_EQ(transport.attempts, 1);
    bool said = false;
    // Other reports may come with the disk error, so the whole list is searched.
    for (const auto& r : sender->take_reports()) said |= r.kind == SenderReport::Kind::disk_error;
    EXPECT_TRUE(said);
    // The folders go before the messages, so that the box can remove its entries and the second
    // round starts with an empty queue.
    for (const char* ext : {".msg", ".tmp"}) fs::remove_all(folder / (id + ext));
    for (const auto& m : box->messages()) box->remove(m.id);
  }
}

TEST(Backoff, DoublesFromHalfAMinuteToAQuarterOfAnHour) {
  EXPECT_EQ(OutboxSender::backoff(1), 30.0);
  EXPECT_EQ(OutboxSender::backoff(2), 60.0);
  EXPECT_EQ(OutboxSender::backoff(5), 480.0);
  // Doubling would give 960 here, so this is the first value cut to the cap of 900.
  EXPECT_EQ(OutboxSender::backoff(6), 900.0);
  // A high count must stay at the cap: 30 doubled 59 times would overflow a 64-bit integer.
  EXPECT_EQ(OutboxSender::backoff(60), 900.0);
}

}  // namespace
}  // namespace kaldo
