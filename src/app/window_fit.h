// Where the window opens: never larger than the room its screen leaves.
#pragma once

#include <QMargins>
#include <QRect>
#include <QSize>

namespace kaldo {

// The frame a desktop draws around a window before it has one to measure:
// Windows 10/11's caption and its invisible resize borders (logical px).
inline constexpr QMargins TYPICAL_FRAME{8, 31, 8, 8};

// The first client geometry of a window that would like `preferred` and
// needs `minimum`, on a screen whose free area (less the taskbar) is
// `available`, with `frame` around it: `preferred` cut to what fits,
// never below `minimum`, centred in the free area, its frame inside it
// whenever it fits at all (else from the free area's top left).
QRect first_window_geometry(QSize preferred, QSize minimum, const QRect& available,
                            const QMargins& frame = TYPICAL_FRAME);

}  // namespace kaldo
