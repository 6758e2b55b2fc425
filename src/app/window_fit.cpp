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

std::optional<QRect> restored_window_geometry(const QRect& saved, QSize minimum,
                                              const QList<QRect>& screens, const QMargins& frame) {
  if (saved.isEmpty()) return std::nullopt;
  // The screen that shows most of its caption, where enough of it shows to
  // take hold of.
  constexpr int ENOUGH = 100;
  const QRect caption(saved.left() - frame.left(), saved.top() - frame.top(),
                      saved.width() + frame.left() + frame.right(), frame.top());
  const QRect* best = nullptr;
  int shown = ENOUGH - 1;
  for (const QRect& screen : screens) {
    const QRect part = screen.intersected(caption);
    if (!part.isEmpty() && part.width() > shown) {
      shown = part.width();
      best = &screen;
    }
  }
  if (!best) return std::nullopt;
  const QRect& screen = *best;
  const QSize size =
      saved.size().boundedTo(screen.marginsRemoved(frame).size()).expandedTo(minimum);
  const QSize outer = size.grownBy(frame);
  // Whole on the screen where it fits; else from its top left.
  const int x = std::max(screen.left(), std::min(saved.left() - frame.left(),
                                                 screen.left() + screen.width() - outer.width()));
  const int y = std::max(screen.top(), std::min(saved.top() - frame.top(),
                                                screen.top() + screen.height() - outer.height()));
  return QRect(QPoint(x + frame.left(), y + frame.top()), size);
}

}  // namespace kaldo
