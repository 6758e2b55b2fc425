/*
 * Drives the notifications dialog through a real main window, reached by the same buttons a user
 * presses, and checks where each entered value ends up. Ordinary settings go to the settings file,
 * while the mail password and the webhook's URL go to a credential store held in memory. The
 * fixture shares that store with the window, so a test can fill it beforehand or read it
 * afterwards. Settings and stored secrets have to be in place before the window is built.
 */
#include "app/notify_dialog.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>

#include "app/alarm_dialog.h"
#include "app/labels.h"
#include "live_fixture.h"
#include "notify/remote_alerts.h"
#include "secrets/credential_store.h"
#include "test_env.h"

namespace kaldo::testing {
namespace {

class NotifyDialogTest : public LiveTest {
 protected:
  // Writes configured_ to disk first, so a test changes configured_ before this call, not after
  // it.
  std::unique_ptr<MainWindow> window_with_store() {
    save_settings(configured_);
    MainWindow::Options o = options();
    o.credentials = store_;
    return std::make_unique<MainWindow>(o);
  }
  // The dialog is looked up by name inside the window. The pointer is good only until a successful
  // save, after which the dialog is deleted.
  static NotifyDialog* open_from_alarms(MainWindow& w) {
    click(w, "alarms_button");
    part<QPushButton>(w, "notifications_button")->click();
    return part<NotifyDialog>(w, "notify_dialog");
  }
  static void fill(NotifyDialog& d, const char* name, const char* text) {
    d.findChild<QLineEdit*>(name)->setText(QString::fromUtf8(text));
  }
  std::shared_ptr<CredentialStore> store_ = memory_credential_store();
};

TEST_F(NotifyDialogTest, ReachedFromTheAlarmDialogAndSavedWithThePasswordInTheStoreOnly) {
  auto w = window_with_store();
  NotifyDialog* d = open_from_alarms(*w);
  ASSERT_TRUE(d->isVisible());
  d->findChild<QCheckBox*>("notify_mail_enabled")->setChecked(true);
  fill(*d, "notify_site", "Chłodnia 2");
  fill(*d, "notify_server", "smtp.example.com");
  fill(*d, "notify_user", "logger");
  fill(*d, "notify_password", "s3cret horse");
  fill(*d, "notify_sender", "logger@example.com");
  // The second recipient is no address, and that one entry must hold back the whole save, the
  // valid fields included. The list is split at a semicolon here and at a comma further down.
  fill(*d, "notify_recipients", "duty@example.com; not-an-address");

  d->save();
  EXPECT_TRUE(d->isVisible()) << "a bad address keeps the dialog open";
  EXPECT_EQ(d->findChild<QLabel*>("notify_result")->text(), qtr("EN", "notify_fault_recipients"));
  EXPECT_FALSE(w->session().settings().notify.mail_enabled);

  fill(*d, "notify_recipients", "duty@example.com, night@example.com");
  d->findChild<QCheckBox*>("notify_webhook_enabled")->setChecked(true);
  fill(*d, "notify_webhook_url", "https://hooks.example/T0KEN");
  d->save();
  // Qt carries out a deferred delete only when its event is delivered, and no event loop runs
  // here, so it is delivered by hand. From here on d points to a deleted dialog.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(w->findChild<NotifyDialog*>("notify_dialog"), nullptr);

  const NotifySettings& n = w->session().settings().notify;
  EXPECT_TRUE(n.mail_enabled);
  EXPECT_EQ(n.recipients, (std::vector<std::string>{"duty@example.com", "night@example.com"}));
  EXPECT_EQ(w->session().settings().site_name, "Chłodnia 2");
  // The session keeps the webhook's URL but the file does not, so the URL is blanked in the copy
  // before the two are compared. All the other notification settings must match.
  NotifySettings on_disk = n;
  on_disk.webhook_url.clear();
  EXPECT_EQ(load_settings().notify, on_disk);
  EXPECT_EQ(read_bytes(settings_file()).find("s3cret"), std::string::npos);
  EXPECT_EQ(read_bytes(settings_file()).find("T0KEN"), std::string::npos);
  EXPECT_EQ(store_->read(MAIL_PASSWORD_SERVICE, mail_password_account(n)), "s3cret horse");
  EXPECT_EQ(store_->read(WEBHOOK_SERVICE, WEBHOOK_ACCOUNT), "https://hooks.example/T0KEN");

  // Opened again: the password is not shown, only that one is kept.
  auto* again = open_from_alarms(*w);
  auto* password = again->findChild<QLineEdit*>("notify_password");
  EXPECT_TRUE(password->text().isEmpty());
  EXPECT_EQ(password->placeholderText(), qtr("EN", "notify_password_kept"));
  EXPECT_EQ(again->findChild<QLineEdit*>("notify_webhook_url")->text(),
            "https://hooks.example/T0KEN");
}

TEST_F(NotifyDialogTest, AWindowOfANewRunTakesTheWebhooksUrlFromTheStore) {
  store_->write(WEBHOOK_SERVICE, WEBHOOK_ACCOUNT, "https://hooks.example/KEPT");
  // The URL itself is left out of the settings, so the one in the form can only have come from the
  // store.
  configured_.notify.webhook_enabled = true;
  auto w = window_with_store();
  NotifyDialog* d = open_from_alarms(*w);
  EXPECT_EQ(d->form_settings().notify.webhook_url, "https://hooks.example/KEPT");
}

TEST_F(NotifyDialogTest, AnUntypedPasswordKeepsTheOneInTheStore) {
  // The key has to match the user and server set below, or the entry would belong to another
  // account.
  store_->write(MAIL_PASSWORD_SERVICE, "logger@smtp.example.com", "kept");
  configured_.notify.smtp_host = "smtp.example.com";
  configured_.notify.smtp_user = "logger";
  auto w = window_with_store();
  NotifyDialog* d = open_from_alarms(*w);
  fill(*d, "notify_site", "Room 3");
  d->save();
  EXPECT_EQ(store_->read(MAIL_PASSWORD_SERVICE, "logger@smtp.example.com"), "kept");
  EXPECT_EQ(w->session().settings().site_name, "Room 3");
}

}  // namespace
}  // namespace kaldo::testing
