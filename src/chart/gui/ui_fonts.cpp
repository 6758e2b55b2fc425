#include "chart/gui/ui_fonts.h"

#include <QStringList>

namespace kaldo {

namespace {

bool is_monospace_family(const QString& family) {
  static const QStringList mono{"Consolas", "Courier New", "Cascadia Mono", "Lucida Console"};
  return mono.contains(family, Qt::CaseInsensitive) || family.contains("Mono", Qt::CaseInsensitive);
}

}  // namespace

QFont ui_font(const QString& family, qreal point_size, QFont::Weight weight) {
  QFont font;
  QStringList families{family};
  if (is_monospace_family(family)) {
    families << "DejaVu Sans Mono"
             << "Noto Sans Mono"
             << "Liberation Mono"
             << "Courier New";
    font.setStyleHint(QFont::Monospace);
  } else {
    families << UI_FONT_FAMILY << "DejaVu Sans"
             << "Noto Sans"
             << "Liberation Sans"
             << "Arial";
    font.setStyleHint(QFont::SansSerif);
  }
  families.removeDuplicates();
  font.setFamilies(families);
  font.setPointSizeF(point_size);
  font.setWeight(weight);
  return font;
}

}  // namespace kaldo
