// The MQTT settings dialog's checks and the footer's link, without a broker
// (the link against a real one is tests/mqtt).
#include "app/mqtt_dialog.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>

#include "app/mqtt_link.h"
#include "app_fixture.h"
#include "event_loop.h"
#include "i18n/i18n.h"
#include "settings/settings.h"
#include "test_broker.h"

namespace kaldo::testing {
namespace {

// Each dialog built here saves into saved_ and gets save_error_ back, so a test can see what was
// handed on and choose how the save ends.
class MqttDialogTest : public AppTest {
 protected:
  // The settings have MQTT on and a host filled in, so an untouched dialog passes its own checks
  // and a test only has to spoil the field it is about. The callback holds this, so a dialog must
  // not outlive the fixture. With store false the password field is disabled.
  std::unique_ptr<MqttDialog> dialog(bool store = true) {
    MqttSettings m;
    m.enabled = true;
    m.host = "broker.local";
    return std::make_unique<MqttDialog>(
        nullptr, m, "North", "EN", store,
        [this](const MqttChoice& c) {
          saved_.push_back(c);
          return save_error_;
        },
        nullptr);
  }
  std::vector<MqttChoice> saved_;
  // Empty means the save worked. A text makes it fail: the dialog shows that text and stays open.
  std::optional<std::string> save_error_;
};

TEST_F(MqttDialogTest, RefusesNamesThatWouldWidenATopicAndSaysWhich) {
  struct Case {
    const char* prefix;
    const char* site;
    const char* logger;
    const char* host;
    const char* fault;  // the text shown, or "" when it saves
  };
  // In MQTT "/" separates topic levels, while "#" and "+" are wildcards. The prefix may span
  // several levels, as "acme/cold" does, but may not end in a slash. Site and logger are one level
  // each, so "a/b" is refused there. A host of blanks counts as missing.
  const Case cases[] = {
      {"kaldo8", "North", "room 2", "broker.local", ""},
      {"acme/cold", "Chłodnia Północ", "l1", "10.0.0.5", ""},
      {"kaldo8/#", "North", "l1", "b", "mqtt_prefix_fault"},
      {"kaldo 8", "North", "l1", "b", "mqtt_prefix_fault"},
      {"kaldo8/", "North", "l1", "b", "mqtt_prefix_fault"},
      {"kaldo8", "a/b", "l1", "b", "mqtt_name_fault"},
      {"kaldo8", "North", "+", "b", "mqtt_name_fault"},
      {"kaldo8", "", "l1", "b", "mqtt_name_fault"},
      {"kaldo8", "North", "l1", "  ", "mqtt_host_missing"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.prefix + std::string(" ") + c.site + " " + c.logger);
    saved_.clear();
    auto d = dialog();
    d->prefix->setText(QString::fromUtf8(c.prefix));
    d->site->setText(QString::fromUtf8(c.site));
    d->logger->setText(QString::fromUtf8(c.logger));
    d->host->setText(QString::fromUtf8(c.host));
    d->save();
    if (*c.fault == '\0') {
      ASSERT_EQ(saved_.size(), 1u);
      EXPECT_EQ(saved_[0].mqtt.topic_prefix, c.prefix);
      EXPECT_EQ(saved_[0].site_name, c.site);
      EXPECT_EQ(d->result(), QDialog::Accepted);
    } else {
      EXPECT_TRUE(saved_.empty());
      const std::string shown = d->outcome->text().toStdString();
      const std::string key_text = tr("EN", c.fault, {{"field", "x"}});
      // Only the last ten bytes are compared, because the expected text is built with "x" as the
      // field's name while the dialog puts in a name of its own. Both texts need at least ten
      // bytes: the subtraction is unsigned, and a shorter text would make substr throw.
      EXPECT_EQ(shown.substr(shown.size() - 10), key_text.substr(key_text.size() - 10));
    }
  }
}

// The empty host and the "#" prefix would each be refused with MQTT on; switched off, they must
// not keep the user from saving.
TEST_F(MqttDialogTest, SwitchedOffItSavesUnfinishedSettings) {
  auto d = dialog();
  d->enabled->setChecked(false);
  d->host->clear();
  d->prefix->setText("#");
  d->save();
  ASSERT_EQ(saved_.size(), 1u);
  EXPECT_FALSE(saved_[0].mqtt.enabled);
}

TEST_F(MqttDialogTest, APasswordIsHandedOnOnlyWhenTypedAndAFailedSaveKeepsTheDialog) {
  auto d = dialog();
  d->save();
  ASSERT_EQ(saved_.size(), 1u);
  // An untouched field gives no password at all rather than an empty one, so the receiver can tell
  // "leave it as it is" from a new value.
  EXPECT_FALSE(saved_[0].new_password);

  // saved_ is not cleared between the two dialogs, so the second save is entry 1 of 2. The
  // callback records the choice before it answers, which is why the failed save is counted too.
  d = dialog();
  // The blank, the semicolon and the quote must arrive unchanged.
  d->password->setText("pa ss;\"");
  save_error_ = "disk full";
  d->save();
  ASSERT_EQ(saved_.size(), 2u);
  EXPECT_EQ(saved_[1].new_password, "pa ss;\"");
  EXPECT_EQ(d->outcome->text().toStdString(), "disk full");
  EXPECT_NE(d->result(), QDialog::Accepted);

  EXPECT_FALSE(dialog(false)->password->isEnabled());
}

// A broker nobody listens on: the footer says so, the event list once.
TEST_F(MqttDialogTest, TheFooterAndTheEventListTellAConnectionThatFails) {
  AppSettings s = AppSettings::defaults();
  s.language = "EN";
  s.site_name = "North";
  s.mqtt.enabled = true;
  s.mqtt.host = "127.0.0.1";
  s.mqtt.port = 9;  // discard: closed on this machine's loopback
  save_settings(s);
  auto w = make_window();
  auto* link = w->findChild<MqttLink*>("mqtt_link");
  ASSERT_NE(link, nullptr);
  // Waits for the link to report an error instead of sleeping for a fixed time; 20 seconds is only
  // the upper limit.
  ASSERT_TRUE(run_until([&] { return !link->shown().error.empty(); }, 20000));
  EXPECT_TRUE(link->text().startsWith("MQTT: error: ")) << link->text().toStdString();
  // The event loop runs on for a while after the first error, so that a second entry, if one were
  // written, would have time to appear and be counted.
  run_for(300);
  int lost = 0;
  // The comparison adds 1 for a matching entry and 0 for another.
  for (const auto& e : w->session().entries().newest_first()) lost += e.key == "mqtt_entry_lost";
  EXPECT_EQ(lost, 1);
}

// "Test connection" against a real broker, with the password typed in and
// with a wrong one: the answer shows in the dialog, the window stays live.
TEST_F(MqttDialogTest, TestConnectionTellsTheBrokersAnswer) {
  // Declared before the dialog, so it is destroyed after it. The port is asked for once the broker
  // has been started.
  TestBroker broker(root_ / "broker");
  broker.start();
  MqttSettings m;
  m.enabled = true;
  m.host = "127.0.0.1";
  m.port = broker.port();
  m.user = TestBroker::LOGGER_USER;
  m.logger_name = TestBroker::LOGGER_USER;
  // No save callback is given, as this test only calls test(). The other callback gets the choice
  // as typed in, including the password.
  MqttDialog d(nullptr, m, "North", "EN", true, nullptr, [](const MqttChoice& c) {
    return mqtt::test_connection(c.mqtt, c.site_name, c.new_password, 5);
  });
  struct Case {
    const char* password;
    std::string shown;
  };
  const Case cases[] = {
      {TestBroker::LOGGER_PASSWORD, tr("EN", "mqtt_test_ok")},
      {"wrong", tr("EN", "mqtt_test_failed", {{"reason", "CONNACK return code: not authorized"}})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.password);
    d.password->setText(c.password);
    d.test();
    // The button is still disabled when test() returns, so the check goes on while the event loop
    // runs. Its being enabled again is the sign that the answer has come, and only then is the
    // text read.
    EXPECT_FALSE(d.test_button->isEnabled());
    ASSERT_TRUE(run_until([&] { return d.test_button->isEnabled(); }, 20000));
    EXPECT_EQ(d.outcome->text().toStdString(), c.shown);
  }
}

TEST_F(MqttDialogTest, OffByDefault) {
  auto w = make_window();
  auto* link = w->findChild<MqttLink*>("mqtt_link");
  ASSERT_NE(link, nullptr);
  // The Polish text is expected because this test sets no language, unlike the footer test above.
  EXPECT_EQ(link->text().toStdString(), tr("PL", "mqtt_status_off"));
}

}  // namespace
}  // namespace kaldo::testing
