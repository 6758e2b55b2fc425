// A text value owned by the window that labels follow. The value outlives the
// labels, so a rebuilt label shows the current text at once.
#pragma once

#include <QObject>
#include <QString>
#include <string>

class QLabel;

namespace kaldo {

class TextVar : public QObject {
  Q_OBJECT
 public:
  // `name` is the object name of every label bound to it.
  explicit TextVar(const char* name = "", QString initial = {}) : value_(std::move(initial)) {
    setObjectName(QString::fromLatin1(name));
  }

  const QString& get() const { return value_; }
  std::string str() const { return value_.toStdString(); }
  void set(const QString& text);
  void set(const std::string& text) { set(QString::fromStdString(text)); }
  void set(const char* text) { set(QString::fromUtf8(text)); }

  // The label shows the value now and after every change, for as long as it lives.
  void bind(QLabel* label);

 signals:
  void changed(const QString& text);

 private:
  QString value_;
};

}  // namespace kaldo
