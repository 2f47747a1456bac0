/*
 * An LED number display that clamps every value to its range and emits valueChanged only when the
 * clamped value differs from the current one.
 */
#include "platform/ui/LedNumber.h"

#include "platform/ui/DarkStyle.h"

#include <algorithm>

namespace kelvo {

LedNumber::LedNumber(int digits, int minimum, int maximum, int value, QWidget* parent)
    : QLCDNumber(digits, parent), m_minimum(minimum), m_maximum(maximum),
      m_value(std::clamp(value, minimum, maximum))
{
    applyLedStyle(this);
    setFrameShape(QFrame::Box);
    display(m_value);
}

void LedNumber::setValue(int value)
{
    value = std::clamp(value, m_minimum, m_maximum);
    // step(+5) at the maximum clamps back to the same value and emits nothing.
    if (value == m_value)
        return;
    m_value = value;
    display(m_value);
    emit valueChanged(m_value);
}

} // namespace kelvo
