// The window's keyboard shortcuts, one place for all of them, and the
// tooltip that names one in the language of Qt's own texts ("Ctrl+S",
// "Strg+S").
#pragma once

#include <QKeySequence>
#include <QString>
#include <string_view>

class QAbstractButton;

namespace kaldo {

// The shortcut of a toolbar action or the acknowledge button, by the key
// of its text ("save_as", "acknowledge", ...); empty for others.
QKeySequence shortcut_for(std::string_view action);

// Gives `button` its action's shortcut and a tooltip that names it after
// the button's text (a trailing "…" left off). Called again after each
// change of language or text.
void bind_shortcut(QAbstractButton& button, std::string_view action);

}  // namespace kaldo
