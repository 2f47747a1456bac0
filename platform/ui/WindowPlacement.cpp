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

qint64 overlap(const QRect& a, const QRect& b)
{
    const QRect common = a.intersected(b);
    return common.isEmpty() ? 0 : qint64(common.width()) * common.height();
}

// Squared gap between two rectangles; 0 when they touch or overlap.
qint64 gap(const QRect& a, const QRect& b)
{
    const qint64 dx = std::max({0, b.left() - a.right(), a.left() - b.right()});
    const qint64 dy = std::max({0, b.top() - a.bottom(), a.top() - b.bottom()});
    return dx * dx + dy * dy;
}

} // namespace

QRect nearestScreenArea(const QRect& frame, const QList<QRect>& areas)
{
    QRect best;
    qint64 bestOverlap = 0;
    qint64 bestGap = std::numeric_limits<qint64>::max();
    for (const QRect& area : areas) {
        const qint64 covered = overlap(frame, area);
        const qint64 distance = gap(frame, area);
        if (covered > bestOverlap || (bestOverlap == 0 && covered == 0 && distance < bestGap)) {
            best = area;
            bestOverlap = covered;
            bestGap = distance;
        }
    }
    return best;
}

QPoint placeOnNearestScreen(const QRect& frame, const QList<QRect>& areas)
{
    return placeOnScreen(frame, nearestScreenArea(frame, areas)).topLeft();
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
