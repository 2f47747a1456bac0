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

// Where a window of fixed size goes so that its frame lies on the nearest
// of the screens' available areas (the one holding most of it, else the one
// closest to it): a saved place off every screen, or partly off one, comes
// back onto it; a place on a screen stays. The place is taken in wide
// numbers, as a file may hold it: one far beyond every screen lands on the
// outermost screen on that side. Without screens, the place itself, cut to
// the int range.
QPoint placeOnNearestScreen(qint64 left, qint64 top, QSize size, const QList<QRect>& areas);

// Where a small window goes so that it covers none of its owner's frame:
// below it, else above, else to its right, else to its left, each aligned
// with the owner and within the area; where none fits, the area's
// bottom-right corner.
QPoint placeClearOf(QSize frame, const QRect& owner, const QRect& area);

} // namespace kelvo
