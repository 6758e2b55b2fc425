// Qt's own texts (what its standard dialogs, boxes and edit menus say) in
// the program's language, from the translations Qt ships where it has them.
#pragma once

#include <QString>
#include <string_view>

namespace kaldo {

// Qt's name of one of our languages: "PL" -> "pl", "CZ" -> "cs", "UA" -> "uk", ...
QString qt_language_name(std::string_view language);

// Replaces the Qt translations installed before by those for `language`:
// Qt's own (qtbase_<name>.qm from Qt's translations folder), and below it
// the catalogue's words for what the file dialogs show (column heads, tool
// tips, menus), which is all there is where Qt ships none (LT, ET). Makes
// the language's locale the default, for dates and sizes in those dialogs.
// True when Qt's own was found. Needs the application object.
bool use_qt_translation(std::string_view language);

}  // namespace kaldo
