/*
 * Paints the analog clock face on each paint event: a circle with twelve hour ticks, plus hour,
 * minute and second hands taken from the studio clock's wall time.
 */
#include "onair_studio/ui/AnalogClock.h"

#include "platform/core/Clock.h"

#include <QPainter>

namespace kelvo::tessaly {

AnalogClock::AnalogClock(const Clock& clock, QWidget* parent) : QWidget(parent), m_clock(clock) {}

void AnalogClock::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const int side = std::min(width(), height());
    painter.translate(width() / 2.0, height() / 2.0);
    // Maps a 200-unit square onto the smaller side, so the 95-unit radius leaves a margin and the
    // face stays round.
    painter.scale(side / 200.0, side / 200.0);
    painter.setPen(QPen(QColor(0x00C000), 3));
    painter.drawEllipse(QPointF(0, 0), 95, 95);
    for (int i = 0; i < 12; ++i) {
        painter.drawLine(QPointF(0, -85), QPointF(0, -93));
        // Twelve turns of 30° make a full 360°, leaving the painter where it began.
        painter.rotate(30);
    }
    const QTime time = m_clock.wallTime().time();
    const auto hand = [&](double degrees, double length, int width, QColor colour) {
        // save and restore keep one hand's rotation from adding to the next.
        painter.save();
        painter.rotate(degrees);
        painter.setPen(QPen(colour, width, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(0, 0), QPointF(0, -length));
        painter.restore();
    };
    // 0° points to 12, and rotation runs clockwise; for example, 10:30 puts the hour hand at 30 ×
    // 10.5 = 315°.
    hand(30.0 * ((time.hour() % 12) + time.minute() / 60.0), 50, 6, QColor(0x00FF00));
    hand(6.0 * (time.minute() + time.second() / 60.0), 75, 4, QColor(0x00FF00));
    // The second hand steps in whole seconds.
    hand(6.0 * time.second(), 85, 1, QColor(0xFF4040));
}

} // namespace kelvo::tessaly
