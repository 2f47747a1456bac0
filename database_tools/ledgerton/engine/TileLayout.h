#pragma once

#include <QRect>
#include <vector>

namespace kelvo {

enum class TileMode
{
    // One above the other, each as wide as the area.
    Horizontal,
    // Side by side, each as high as the area.
    Vertical
};

// Where count windows go when they are tiled over area; the last one also
// takes the pixels the division leaves over.
std::vector<QRect> tileRects(const QRect& area, int count, TileMode mode);

} // namespace kelvo
