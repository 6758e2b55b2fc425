#include "app/window_fit.h"

#include <algorithm>

namespace kaldo {

QRect first_window_geometry(QSize preferred, QSize minimum, const QRect& available,
                            const QMargins& frame) {
  const QSize room = available.marginsRemoved(frame).size();
  const QSize size = preferred.boundedTo(room).expandedTo(minimum);
  const QSize outer = size.grownBy(frame);
  // Centred; where even the minimum is too big, the caption stays on the
  // screen so that the window can be moved and maximised.
  const int x = available.left() + std::max(0, (available.width() - outer.width()) / 2);
  const int y = available.top() + std::max(0, (available.height() - outer.height()) / 2);
  return QRect(QPoint(x + frame.left(), y + frame.top()), size);
}

}  // namespace kaldo
