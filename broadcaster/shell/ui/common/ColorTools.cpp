/*
 * Colour shifting and the one-pixel bevel frame drawn with it.
 */
#include "broadcaster/shell/ui/common/ColorTools.h"

#include <QPainter>
#include <algorithm>

namespace kelvo {
namespace {

int shifted(int component, int delta)
{
    return std::clamp(component + delta, 0, 254);
}

} // namespace

QColor ColorShift(const QColor& color, int delta)
{
    const QColor rgb = color.toRgb();
    return QColor(shifted(rgb.red(), delta), shifted(rgb.green(), delta),
                  shifted(rgb.blue(), delta), rgb.alpha());
}

void DrawBevelFrame(QPainter& painter, const QRect& rect, const QColor& color, int depth,
                    BevelStyle style)
{
    // Lowered negates depth, so the top-left edges turn dark and the bottom-right ones light. Flat
    // and any other value draw both edges in the colour itself, clamped to 254 per component.
    // Example: grey 128 with depth 20 gives 148 on the top-left and 108 on the bottom-right when
    // Raised, and the reverse when Lowered.
    switch (style) {
    case BevelStyle::None:
        return;
    case BevelStyle::Lowered:
        depth = -depth;
        break;
    case BevelStyle::Raised:
        break;
    default:
        depth = 0;
        break;
    }
    const QPen saved = painter.pen();
    const QPoint topLeft = rect.topLeft();
    const QPoint topRight(rect.right(), rect.top());
    const QPoint bottomLeft(rect.left(), rect.bottom());
    const QPoint bottomRight = rect.bottomRight();
    painter.setPen(QPen(ColorShift(color, depth), 1, Qt::SolidLine));
    painter.drawPolyline(QPolygon({topRight, topLeft, bottomLeft}));
    painter.setPen(QPen(ColorShift(color, -depth), 1, Qt::SolidLine));
    // Both polylines pass through the top-right and bottom-left corners, so those two pixels end
    // up in the second, bottom-right colour.
    painter.drawPolyline(QPolygon({bottomLeft, bottomRight, topRight}));
    painter.setPen(saved);
}

} // namespace kelvo
