#pragma once

#include <QWidget>

namespace kelvo {

namespace tessaly {

// The position bar of the on-air item: 95 LEDs over 0 to 1000, green for the
// first 60 %, yellow for the next 20 %, red for the rest.
class IndicatorBar final : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kLeds = 95;

    explicit IndicatorBar(QWidget* parent = nullptr);
    int value() const { return m_value; }
    void setValue(int value);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_value = 0;
};

} // namespace tessaly

} // namespace kelvo
