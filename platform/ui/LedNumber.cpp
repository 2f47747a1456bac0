#include "platform/ui/LedNumber.h"

#include "platform/ui/DarkStyle.h"

#include <algorithm>

namespace kelvo {

LedNumber::LedNumber(int digits, int minimum, int maximum, int value, QWidget* parent)
    : QLCDNumber(digits, parent), m_minimum(minimum), m_maximum(maximum),
      m_value(std::clamp(value, minimum, maximum))
{
    setSegmentStyle(QLCDNumber::Flat);
    setFrameShape(QFrame::Box);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::black);
    p.setColor(QPalette::WindowText, QColor(darkstyle::kLed));
    p.setColor(QPalette::Light, QColor(darkstyle::kLed));
    p.setColor(QPalette::Dark, QColor(0x505050));
    setPalette(p);
    display(m_value);
}

void LedNumber::setValue(int value)
{
    value = std::clamp(value, m_minimum, m_maximum);
    if (value == m_value)
        return;
    m_value = value;
    display(m_value);
    emit valueChanged(m_value);
}

} // namespace kelvo
