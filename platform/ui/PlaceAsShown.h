#pragma once

#include <QPoint>

class QWidget;

namespace kelvo {

// Where a shown window's frame stands as the window system has it now, in
// Qt's coordinates. Qt keeps the place it last heard of, and when a window
// manager reparents a new window into its frame just as Qt asks where the
// window is, Qt can keep the frame's first corner (0,0) for good while the
// window stands elsewhere. A place that is to be kept is therefore asked of
// the X server. Without X, or for a window not yet made there, Qt's place.
QPoint placeAsShown(const QWidget& window);

} // namespace kelvo
