// Where the window opens: never larger than the room its screen leaves.
#pragma once

#include <QList>
#include <QMargins>
#include <QRect>
#include <QSize>
#include <optional>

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

// The client geometry a window saved as it closed, for a start where the
// screens' free areas are `screens`: where 100 px of its caption or more
// still lie on one of them, cut to the room of the one that shows most of
// it (never below `minimum`) and moved whole onto it; none where it lies on
// no screen any more (a monitor unplugged, another resolution), so that the
// first geometry is taken instead.
std::optional<QRect> restored_window_geometry(const QRect& saved, QSize minimum,
                                              const QList<QRect>& screens,
                                              const QMargins& frame = TYPICAL_FRAME);

}  // namespace kaldo
