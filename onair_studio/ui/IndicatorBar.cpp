/*
 * Draws a value from 0 to 1000 as a row of LED cells, lit from the left in proportion and dimmed
 * beyond.
 */
#include "onair_studio/ui/IndicatorBar.h"

#include <QPainter>
#include <algorithm>

namespace kelvo::tessaly {

IndicatorBar::IndicatorBar(QWidget* parent) : QWidget(parent) {}

void IndicatorBar::setValue(int value)
{
    // Values out of range are clamped, and an unchanged value schedules no repaint.
    value = std::clamp(value, 0, 1000);
    if (value == m_value)
        return;
    m_value = value;
    update();
}

void IndicatorBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    const double width = double(this->width()) / kLeds;
    // Integer scaling: 500 lights 47 of the 95 cells, while 10 lights none.
    const int lit = m_value * kLeds / 1000;
    for (int i = 0; i < kLeds; ++i) {
        // With 95 cells, cells 0–56 are green, 57–75 yellow and 76–94 red.
        QColor colour = i < kLeds * 60 / 100   ? QColor(0x00E000)
                        : i < kLeds * 80 / 100 ? QColor(0xE0E000)
                                               : QColor(0xE00000);
        if (i >= lit)
            colour = colour.darker(500);
        painter.fillRect(QRectF(i * width + 1, 1, width - 2, height() - 2), colour);
    }
}

} // namespace kelvo::tessaly
