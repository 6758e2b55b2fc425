// The acknowledge dialog on its own: what it offers, and that a refusal
// keeps it open with the reason while an acceptance closes it.
#include "app/acknowledge_dialog.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "i18n/i18n.h"
#include "logger/acknowledgement.h"

namespace kaldo::testing {
namespace {

TEST(AcknowledgeDialog, ARefusalStaysOpenWithItsReasonAndAnAcceptanceCloses) {
  std::vector<std::pair<std::string, std::string>> submitted;
  AcknowledgeRequest request;
  request.language = "DE";
  request.name = "Anna Kowalska";
  request.alarms = {"S2: OBERER ALARM"};
  request.submit = [&](const std::string& who,
                       const std::string& comment) -> std::optional<std::string> {
    submitted.emplace_back(who, comment);
    if (comment.empty()) return tr("DE", "ack_no_comment");
    return std::nullopt;
  };
  AcknowledgeDialog dialog(nullptr, request);
  EXPECT_EQ(dialog.windowTitle().toStdString(), tr("DE", "ack_title"));
  EXPECT_EQ(dialog.name->text().toStdString(), "Anna Kowalska");
  EXPECT_EQ(dialog.findChild<QLabel*>("ack_alarms")->text().toStdString(), "•  S2: OBERER ALARM");
  // Longer texts than the session takes cannot even be typed.
  EXPECT_EQ(dialog.name->maxLength(), static_cast<int>(ACK_NAME_MAX));
  EXPECT_EQ(dialog.comment->maxLength(), static_cast<int>(ACK_COMMENT_MAX));

  dialog.ok_button->click();
  EXPECT_EQ(dialog.result(), 0);
  EXPECT_FALSE(dialog.error->isHidden());
  EXPECT_EQ(dialog.error->text().toStdString(), tr("DE", "ack_no_comment"));

  dialog.comment->setText(QString::fromUtf8("Tür zu; \"A\" geprüft"));
  dialog.ok_button->click();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(submitted.back(),
            (std::pair<std::string, std::string>{"Anna Kowalska", "Tür zu; \"A\" geprüft"}));
  EXPECT_EQ(submitted.size(), 2u);
}

}  // namespace
}  // namespace kaldo::testing
