#pragma once

#include <QColor>
#include <QRect>

class QPainter;

namespace kelvo {

// How DrawBevelFrame draws its frame.
enum class BevelStyle
{
    Lowered = 0,
    Raised = 1,
    None = 2,
    Flat = 3,
};

// Each of red, green and blue moved by delta and kept within 0..254; the
// alpha stays as it was.
QColor ColorShift(const QColor& color, int delta);

// A one-pixel bevel around rect: light along the top and left edges, dark
// along the bottom and right, depth being how far both move from colour.
// The painter's pen is left as it was.
void DrawBevelFrame(QPainter& painter, const QRect& rect, const QColor& color, int depth,
                    BevelStyle style);

} // namespace kelvo
