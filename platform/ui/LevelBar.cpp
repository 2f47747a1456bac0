#include "platform/ui/LevelBar.h"

#include <QPainter>
#include <algorithm>

namespace kelvo {

LevelBar::LevelBar(Qt::Orientation orientation, int maximum, QWidget* parent)
    : QWidget(parent), m_orientation(orientation), m_maximum(std::max(1, maximum))
{
}

void LevelBar::setValue(int value)
{
    value = std::clamp(value, 0, m_maximum);
    if (value == m_value)
        return;
    m_value = value;
    update();
}

void LevelBar::setZones(int yellowFrom, int redFrom)
{
    m_yellowFrom = yellowFrom;
    m_redFrom = std::max(redFrom, yellowFrom);
    update();
}

QColor LevelBar::segmentColour(int segment) const
{
    // Twice the middle of the segment, in percent, against twice the bounds.
    const int middle = (2 * segment + 1) * 100 / kSegments;
    if (middle >= 2 * m_redFrom)
        return QColor(0xFF2020);
    if (middle >= 2 * m_yellowFrom)
        return QColor(0xFFD000);
    return QColor(0x00E000);
}

int LevelBar::litSegments() const
{
    return (m_value * kSegments + m_maximum / 2) / m_maximum;
}

void LevelBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    const bool horizontal = m_orientation == Qt::Horizontal;
    const int length = horizontal ? width() : height();
    const int lit = litSegments();
    for (int i = 0; i < kSegments; ++i) {
        const int from = i * length / kSegments + 1;
        const int to = (i + 1) * length / kSegments - 1;
        QColor colour = segmentColour(i);
        if (i >= lit)
            colour = colour.darker(500);
        const QRect segment = horizontal ? QRect(from, 1, to - from, height() - 2)
                                         : QRect(1, height() - to, width() - 2, to - from);
        painter.fillRect(segment, colour);
    }
}

} // namespace kelvo
