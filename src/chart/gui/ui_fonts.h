// Fonts of the interface by their Windows family names ("Segoe UI",
// "Consolas"); where a family is not installed the nearest installed sans or
// monospace family is used.
#pragma once

#include <QFont>
#include <QString>

namespace kaldo {

// The family of every text of the interface.
inline constexpr const char* UI_FONT_FAMILY = "Segoe UI";

QFont ui_font(const QString& family, qreal point_size, QFont::Weight weight = QFont::Normal);

}  // namespace kaldo
