#include "app/acknowledge_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <utility>

#include "app/look.h"
#include "chart/gui/ui_fonts.h"
#include "i18n/i18n.h"
#include "logger/acknowledgement.h"

namespace kaldo {

namespace {

QString qs(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

AcknowledgeDialog::AcknowledgeDialog(QWidget* owner, AcknowledgeRequest request)
    : QDialog(owner), request_(std::move(request)) {
  const auto t = [&](std::string_view key) { return qs(kaldo::tr(request_.language, key)); };
  setObjectName("acknowledge_dialog");
  setWindowTitle(t("ack_title"));
  setWindowModality(Qt::ApplicationModal);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(16, 14, 16, 12);
  column->setSpacing(6);
  column->setSizeConstraint(QLayout::SetFixedSize);

  auto* waiting = new QLabel(t("ack_waiting"));
  waiting->setFont(ui_font(UI_FONT_FAMILY, 10, QFont::Bold));
  column->addWidget(waiting);
  QStringList lines;
  for (const std::string& alarm : request_.alarms) lines << QStringLiteral("•  ") + qs(alarm);
  auto* alarms = new QLabel(lines.join(QLatin1Char('\n')));
  alarms->setObjectName("ack_alarms");
  alarms->setFont(ui_font(UI_FONT_FAMILY, 10));
  column->addWidget(alarms);
  column->addSpacing(8);

  const auto field = [&](std::string_view label, const char* object, int max_length) {
    column->addWidget(new QLabel(t(label)));
    auto* edit = new QLineEdit;
    edit->setObjectName(object);
    edit->setMaxLength(max_length);
    edit->setMinimumWidth(420);
    column->addWidget(edit);
    return edit;
  };
  name = field("ack_name", "ack_name", static_cast<int>(ACK_NAME_MAX));
  name->setText(qs(request_.name));
  comment = field("ack_comment", "ack_comment", static_cast<int>(ACK_COMMENT_MAX));

  error = new QLabel;
  error->setObjectName("ack_error");
  error->setWordWrap(true);
  error->setStyleSheet(QStringLiteral("color: %1;").arg(ALARM_RED_BACKGROUND));
  error->hide();
  column->addWidget(error);

  auto* buttons = new QHBoxLayout;
  buttons->setContentsMargins(0, 8, 0, 0);
  buttons->addStretch(1);
  ok_button = new QPushButton(t("ack_button"));
  ok_button->setObjectName("ack_ok");
  ok_button->setDefault(true);
  cancel_button = new QPushButton(t("cancel"));
  cancel_button->setObjectName("ack_cancel");
  buttons->addWidget(ok_button);
  buttons->addSpacing(8);
  buttons->addWidget(cancel_button);
  column->addLayout(buttons);

  connect(ok_button, &QPushButton::clicked, this, [this] { submit(); });
  connect(cancel_button, &QPushButton::clicked, this, &QDialog::reject);
  // The name is there already most times: the comment is what is asked.
  (request_.name.empty() ? name : comment)->setFocus();
}

void AcknowledgeDialog::submit() {
  const std::optional<std::string> refused =
      request_.submit(name->text().toStdString(), comment->text().toStdString());
  if (!refused) {
    accept();
    return;
  }
  error->setText(qs(*refused));
  error->show();
}

void ask_acknowledgement(QWidget* owner, const AcknowledgeRequest& request) {
  AcknowledgeDialog dialog(owner, request);
  dialog.exec();
}

}  // namespace kaldo
