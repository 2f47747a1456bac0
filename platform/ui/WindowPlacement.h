#pragma once

#include <QRect>

namespace kelvo {

// A window's frame moved, and made smaller where it is larger than the
// screen, so that it lies wholly on the screen's available area: a
// position saved on a larger screen, or a default size meant for one,
// never leaves the window partly out of reach.
QRect placeOnScreen(const QRect& frame, const QRect& available);

} // namespace kelvo
