/*
 * Splits an area into equal strips for tiling windows.
 */
#include "database_tools/ledgerton/engine/TileLayout.h"

namespace kelvo {

std::vector<QRect> tileRects(const QRect& area, int count, TileMode mode)
{
    std::vector<QRect> rects;
    if (count <= 0 || area.isEmpty())
        return rects;
    const bool stacked = mode == TileMode::Horizontal;
    const int span = stacked ? area.height() : area.width();
    // With integer division, a height of 100 and 3 windows give strips at 0, 33 and 66, the last
    // 34 high; with more windows than pixels every strip but the last is 0.
    const int each = span / count;
    for (int i = 0; i < count; ++i) {
        const int start = i * each;
        const int size = i == count - 1 ? span - start : each;
        rects.push_back(stacked ? QRect(area.left(), area.top() + start, area.width(), size)
                                : QRect(area.left() + start, area.top(), size, area.height()));
    }
    return rects;
}

} // namespace kelvo
