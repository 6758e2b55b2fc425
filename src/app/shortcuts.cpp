#include "app/shortcuts.h"

#include <QAbstractButton>
#include <utility>

namespace kaldo {

QKeySequence shortcut_for(std::string_view action) {
  // Letters that the desktop's own meanings leave free where they clash
  // (Ctrl+A selects, Ctrl+Q quits): L ogging, T hresholds, O pen a folder
  // to log into, S ave a copy, H istory, E xplorer's view of the folder,
  // K nown (acknowledged), F1 the About box.
  static const std::pair<std::string_view, QKeySequence> table[] = {
      {"toggle", QKeySequence(Qt::CTRL | Qt::Key_L)},
      {"alarms", QKeySequence(Qt::CTRL | Qt::Key_T)},
      {"choose_folder", QKeySequence(Qt::CTRL | Qt::Key_O)},
      {"save_as", QKeySequence(Qt::CTRL | Qt::Key_S)},
      {"history", QKeySequence(Qt::CTRL | Qt::Key_H)},
      {"open_folder", QKeySequence(Qt::CTRL | Qt::Key_E)},
      {"about", QKeySequence(Qt::Key_F1)},
      {"acknowledge", QKeySequence(Qt::CTRL | Qt::Key_K)},
  };
  for (const auto& [name, keys] : table)
    if (name == action) return keys;
  return {};
}

void bind_shortcut(QAbstractButton& button, std::string_view action) {
  const QKeySequence keys = shortcut_for(action);
  button.setShortcut(keys);
  if (keys.isEmpty()) return;
  QString text = button.text();
  if (text.endsWith(QChar(0x2026))) text.chop(1);
  button.setToolTip(text.trimmed() + QStringLiteral(" (") +
                    keys.toString(QKeySequence::NativeText) + QStringLiteral(")"));
}

}  // namespace kaldo
