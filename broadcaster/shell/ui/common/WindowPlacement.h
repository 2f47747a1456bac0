#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

namespace kelvo {

// Where a window whose frame has that size goes beside its owner's frame:
// to its right, else to its left, else below, else above; top edges (or
// left edges) aligned, and always within the area. Where none fits, the
// place of those that covers the least of the owner.
QPoint placeBeside(QSize frame, const QRect& owner, const QRect& area);

// Where a frame goes to lie within the area, moved as little as it can; one
// larger than the area keeps its top-left corner (and caption) inside.
QPoint keptInside(const QRect& frame, const QRect& area);

// The area of the screen the window is on (or the owner's, or the primary
// one) that windows may take.
QRect availableArea(const QWidget& window);

// Keeps a window's frame, caption included, on the screen each time it is
// shown: once the window manager has framed and placed it, a window that
// lies partly off the screen is moved onto it.
void keepOnScreen(QWidget& window);

} // namespace kelvo
