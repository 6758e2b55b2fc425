// The reports' font: the interface's family, without ligatures, so that the
// text a reader copies or searches in the PDF is the text written ("fi", not
// one glyph for both).
#pragma once

#include <QFont>

#include "chart/gui/ui_fonts.h"

namespace kaldo {

inline QFont report_font(qreal point_size, QFont::Weight weight = QFont::Normal) {
  QFont font = ui_font(UI_FONT_FAMILY, point_size, weight);
  font.setStyleStrategy(QFont::PreferNoShaping);
  return font;
}

}  // namespace kaldo
