#include "app/text_var.h"

#include <QLabel>

namespace kaldo {

void TextVar::set(const QString& text) {
  if (text == value_) return;
  value_ = text;
  emit changed(value_);
}

void TextVar::bind(QLabel* label) {
  label->setText(value_);
  // Named after the value, so tests find the label of each one.
  if (!objectName().isEmpty()) label->setObjectName(objectName());
  // The label as context: the connection ends when the label is destroyed.
  connect(this, &TextVar::changed, label, &QLabel::setText);
}

}  // namespace kaldo
