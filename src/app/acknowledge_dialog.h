// The acknowledgement of the alarms waiting: which they are, the person's
// name (offered from the last time) and a required comment on what was done.
// The session decides whether it is taken; a refusal is shown in the dialog,
// which stays open.
#pragma once

#include <QDialog>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace kaldo {

struct AcknowledgeRequest {
  std::string language;
  std::string name;                 // offered
  std::vector<std::string> alarms;  // what waits, as shown
  // Takes the name and the comment: the refusal's message, or nothing once
  // they are acknowledged.
  std::function<std::optional<std::string>(const std::string& who, const std::string& comment)>
      submit;
};

// Shows the request; tests answer it without a modal loop.
using AcknowledgeFn = std::function<void(QWidget* owner, const AcknowledgeRequest& request)>;

class AcknowledgeDialog : public QDialog {
 public:
  AcknowledgeDialog(QWidget* owner, AcknowledgeRequest request);

  // The acknowledge button: submits, closes when taken, else shows why not.
  void submit();

  QLineEdit* name = nullptr;
  QLineEdit* comment = nullptr;
  QLabel* error = nullptr;
  QPushButton* ok_button = nullptr;
  QPushButton* cancel_button = nullptr;

 private:
  AcknowledgeRequest request_;
};

// The modal dialog over `owner`.
void ask_acknowledgement(QWidget* owner, const AcknowledgeRequest& request);

}  // namespace kaldo
