#pragma once

#include <QWidget>

namespace kelvo {

class Clock;

namespace tessaly {

// The round clock face of the analog clock mode, read from the studio's clock.
class AnalogClock final : public QWidget
{
    Q_OBJECT
public:
    AnalogClock(const Clock& clock, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const Clock& m_clock;
};

} // namespace tessaly

} // namespace kelvo
