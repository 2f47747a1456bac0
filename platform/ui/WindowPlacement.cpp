#include "platform/ui/WindowPlacement.h"

#include <algorithm>
#include <limits>

namespace kelvo {

QRect placeOnScreen(const QRect& frame, const QRect& available)
{
    if (available.isEmpty())
        return frame;
    QRect placed(frame.topLeft(), frame.size().boundedTo(available.size()));
    placed.moveLeft(
        std::clamp(placed.left(), available.left(), available.right() - placed.width() + 1));
    placed.moveTop(
        std::clamp(placed.top(), available.top(), available.bottom() - placed.height() + 1));
    return placed;
}

namespace {

// A frame in wide numbers, edges included as QRect's: a place saved at a far
// end of the int range has its far edge, and its gap to a screen, beyond it.
struct WideRect
{
    qint64 left;
    qint64 top;
    qint64 right;
    qint64 bottom;
};

WideRect wide(const QRect& r)
{
    return {r.left(), r.top(), r.right(), r.bottom()};
}

qint64 overlap(const WideRect& a, const WideRect& b)
{
    const qint64 width = std::min(a.right, b.right) - std::max(a.left, b.left) + 1;
    const qint64 height = std::min(a.bottom, b.bottom) - std::max(a.top, b.top) + 1;
    return width <= 0 || height <= 0 ? 0 : width * height;
}

// Squared gap between two rectangles; 0 when they touch or overlap. Sides
// beyond 2^31 square beyond 64 bits.
__int128 gap(const WideRect& a, const WideRect& b)
{
    const qint64 dx = std::max({qint64(0), b.left - a.right, a.left - b.right});
    const qint64 dy = std::max({qint64(0), b.top - a.bottom, a.top - b.bottom});
    return __int128(dx) * dx + __int128(dy) * dy;
}

QRect nearestScreenArea(const WideRect& frame, const QList<QRect>& areas)
{
    QRect best;
    qint64 bestOverlap = 0;
    __int128 bestGap = -1;
    for (const QRect& area : areas) {
        const qint64 covered = overlap(frame, wide(area));
        const __int128 distance = gap(frame, wide(area));
        if (covered > bestOverlap ||
            (bestOverlap == 0 && covered == 0 && (bestGap < 0 || distance < bestGap))) {
            best = area;
            bestOverlap = covered;
            bestGap = distance;
        }
    }
    return best;
}

// From first to first + room, where room may be below 0 (a window larger
// than the screen keeps its corner on it).
qint64 clampInto(qint64 value, qint64 first, qint64 room)
{
    return std::clamp(value, first, first + std::max<qint64>(room, 0));
}

} // namespace

QPoint placeOnNearestScreen(qint64 left, qint64 top, QSize size, const QList<QRect>& areas)
{
    // So far out only the side counts, and edges and squared gaps stay in range.
    constexpr qint64 kFarthest = qint64(1) << 62;
    left = std::clamp(left, -kFarthest, kFarthest);
    top = std::clamp(top, -kFarthest, kFarthest);
    const qint64 width = std::max(size.width(), 1);
    const qint64 height = std::max(size.height(), 1);
    const QRect area = nearestScreenArea({left, top, left + width - 1, top + height - 1}, areas);
    if (area.isEmpty()) {
        constexpr qint64 kMin = std::numeric_limits<int>::min();
        constexpr qint64 kMax = std::numeric_limits<int>::max();
        return QPoint(int(std::clamp(left, kMin, kMax)), int(std::clamp(top, kMin, kMax)));
    }
    return QPoint(int(clampInto(left, area.left(), qint64(area.width()) - width)),
                  int(clampInto(top, area.top(), qint64(area.height()) - height)));
}

QPoint placeClearOf(QSize frame, const QRect& owner, const QRect& area)
{
    const QRect candidates[] = {
        QRect(QPoint(owner.left(), owner.bottom() + 1), frame),
        QRect(QPoint(owner.left(), owner.top() - frame.height()), frame),
        QRect(QPoint(owner.right() + 1, owner.top()), frame),
        QRect(QPoint(owner.left() - frame.width(), owner.top()), frame),
    };
    for (const QRect& candidate : candidates) {
        // Slid along the owner's edge where it would stick out of the area.
        const QRect placed = placeOnScreen(candidate, area);
        if (placed.size() == frame && !placed.intersects(owner))
            return placed.topLeft();
    }
    return placeOnScreen(
               QRect(area.bottomRight() - QPoint(frame.width(), frame.height()) + QPoint(1, 1),
                     frame),
               area)
        .topLeft();
}

} // namespace kelvo
