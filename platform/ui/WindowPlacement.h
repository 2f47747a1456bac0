#pragma once

#include <QList>
#include <QRect>
#include <QSize>

namespace kelvo {

// A window's frame moved, and made smaller where it is larger than the
// screen, so that it lies wholly on the screen's available area: a
// position saved on a larger screen, or a default size meant for one,
// never leaves the window partly out of reach.
QRect placeOnScreen(const QRect& frame, const QRect& available);

// Of the screens' available areas, the one a window's frame should lie on:
// the one holding most of it, else (off every screen) the nearest. An empty
// rectangle when there is none.
QRect nearestScreenArea(const QRect& frame, const QList<QRect>& areas);

// Where a window of fixed size goes so that its frame lies on the nearest
// screen: a saved place off every screen, or partly off one, comes back
// onto it; a place on a screen stays.
QPoint placeOnNearestScreen(const QRect& frame, const QList<QRect>& areas);

// Where a small window goes so that it covers none of its owner's frame:
// below it, else above, else to its right, else to its left, each aligned
// with the owner and within the area; where none fits, the area's
// bottom-right corner.
QPoint placeClearOf(QSize frame, const QRect& owner, const QRect& area);

} // namespace kelvo
