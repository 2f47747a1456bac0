#pragma once

#include <QLCDNumber>

class QTimer;

namespace kelvo {

class Clock;

// An LED clock showing the wall time of the injected clock as hh:mm:ss.
// It runs its own timer; tests call tick() after moving a ManualClock.
class LedClock final : public QLCDNumber
{
    Q_OBJECT
public:
    LedClock(const Clock& clock, QWidget* parent = nullptr);

    void tick();
    const QString& shownText() const { return m_text; }

private:
    const Clock& m_clock;
    QTimer* m_timer;
    QString m_text;
};

} // namespace kelvo
