#pragma once

#include <QLCDNumber>

class QTimer;

namespace kelvo {

class Clock;

// An LED clock showing the wall time of the injected clock as hh:mm:ss.
// It runs its own timer, once a second while shown; tests call tick() after
// moving a ManualClock.
class LedClock final : public QLCDNumber
{
    Q_OBJECT
public:
    LedClock(const Clock& clock, QWidget* parent = nullptr);

    void tick();
    const QString& shownText() const { return m_text; }
    bool ticking() const;
    // From a wall time's millisecond to just past its next second.
    static int nextTickMs(int millisecond);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    // A timer may fire a little before its time as the wall clock reads it.
    static constexpr int kTickMarginMs = 5;

    const Clock& m_clock;
    QTimer* m_timer;
    QString m_text;
};

} // namespace kelvo
