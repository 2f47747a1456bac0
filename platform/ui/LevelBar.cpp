#include "platform/ui/LevelBar.h"

#include <QPaintEvent>
#include <QPainter>
#include <algorithm>

namespace kelvo {

LevelBar::LevelBar(Qt::Orientation orientation, int maximum, QWidget* parent)
    : QWidget(parent), m_orientation(orientation), m_maximum(std::max(1, maximum))
{
    // It paints every pixel itself: nothing behind it is painted again with it.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void LevelBar::setValue(int value)
{
    value = std::clamp(value, 0, m_maximum);
    if (value == m_value)
        return;
    const int litBefore = litSegments();
    m_value = value;
    // A meter moves many times a second for as long as a program runs: only
    // the segments that went on or off are painted again.
    const int lit = litSegments();
    if (lit != litBefore)
        update(segmentsRect(std::min(lit, litBefore), std::max(lit, litBefore)));
}

QRect LevelBar::segmentRect(int segment) const
{
    const bool horizontal = m_orientation == Qt::Horizontal;
    const int length = horizontal ? width() : height();
    const int from = segment * length / kSegments + 1;
    const int to = (segment + 1) * length / kSegments - 1;
    return horizontal ? QRect(from, 1, to - from, height() - 2)
                      : QRect(1, height() - to, width() - 2, to - from);
}

QRect LevelBar::segmentsRect(int first, int end) const
{
    QRect united;
    for (int segment = first; segment < end; ++segment)
        united |= segmentRect(segment);
    return united;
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

void LevelBar::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    const QRect dirty = event->rect();
    painter.fillRect(dirty, Qt::black);
    const int lit = litSegments();
    for (int i = 0; i < kSegments; ++i) {
        const QRect segment = segmentRect(i);
        if (!segment.intersects(dirty))
            continue;
        QColor colour = segmentColour(i);
        if (i >= lit)
            colour = colour.darker(500);
        painter.fillRect(segment, colour);
    }
}

} // namespace kelvo
