#pragma once

#include <QLCDNumber>

namespace kelvo {

// An LED number display with a fixed digit count that keeps its value
// inside its range.
class LedNumber final : public QLCDNumber
{
    Q_OBJECT
public:
    LedNumber(int digits, int minimum, int maximum, int value, QWidget* parent = nullptr);

    int value() const { return m_value; }
    int minimum() const { return m_minimum; }
    int maximum() const { return m_maximum; }

public slots:
    void setValue(int value);
    void step(int delta) { setValue(m_value + delta); }

signals:
    void valueChanged(int value);

private:
    int m_minimum;
    int m_maximum;
    int m_value;
};

} // namespace kelvo
