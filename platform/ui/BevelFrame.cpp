/*
 * Paints a raised bevel m_bevel pixels deep. Ring i draws its top and left edges in the light
 * colour and its bottom and right edges in the dark one, each inset by i.
 */
#include "platform/ui/BevelFrame.h"

#include <QPainter>

namespace kelvo {

BevelFrame::BevelFrame(QColor light, QColor dark, int bevelWidth, QWidget* parent)
    : QFrame(parent), m_light(light), m_dark(dark), m_bevel(bevelWidth)
{
    // A margin of the bevel plus 2 keeps the children off the bevel: a bevel of 3 leaves a 5-pixel
    // inset.
    setContentsMargins(m_bevel + 2, m_bevel + 2, m_bevel + 2, m_bevel + 2);
}

void BevelFrame::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const int w = width();
    const int h = height();
    for (int i = 0; i < m_bevel; ++i) {
        painter.setPen(m_light);
        painter.drawLine(i, i, w - 1 - i, i);
        painter.drawLine(i, i, i, h - 1 - i);
        painter.setPen(m_dark);
        painter.drawLine(i, h - 1 - i, w - 1 - i, h - 1 - i);
        painter.drawLine(w - 1 - i, i, w - 1 - i, h - 1 - i);
    }
}

} // namespace kelvo
