/*
 * Paints a round lamp as a radial gradient that is brighter toward its upper left, in the lit
 * colour or in a much darker version of it.
 */
#include "platform/ui/LedLamp.h"

#include <QPainter>
#include <QRadialGradient>

namespace kelvo {

LedLamp::LedLamp(QColor litColour, QWidget* parent) : QWidget(parent), m_colour(litColour) {}

void LedLamp::setLit(bool lit)
{
    // Repaints only when the state actually changes.
    if (lit == m_lit)
        return;
    m_lit = lit;
    update();
}

void LedLamp::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Two pixels less than the shorter side keep the 1-pixel outline inside: a 14×14 widget gets a
    // 12-pixel circle at (1,1).
    const int side = std::min(width(), height()) - 2;
    const QRectF circle((width() - side) / 2.0, (height() - side) / 2.0, side, side);
    const QColor core = m_lit ? m_colour : m_colour.darker(400);
    QRadialGradient glow(circle.center() - QPointF(side / 6.0, side / 6.0), side / 1.5);
    glow.setColorAt(0, m_lit ? core.lighter(160) : core.lighter(130));
    glow.setColorAt(1, core);
    painter.setPen(QPen(QColor(0x101010), 1));
    painter.setBrush(glow);
    painter.drawEllipse(circle);
}

} // namespace kelvo
