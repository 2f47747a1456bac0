/*
 * An hh:mm:ss LED clock driven by a single-shot timer. tick() rearms the timer after each update
 * so that it fires just past the next whole second of the injected clock. Showing the widget
 * restarts ticking and hiding it stops the timer.
 */
#include "platform/ui/LedClock.h"

#include "platform/core/Clock.h"
#include "platform/ui/DarkStyle.h"

#include <QTimer>

namespace kelvo {

LedClock::LedClock(const Clock& clock, QWidget* parent)
    : QLCDNumber(8, parent), m_clock(clock), m_timer(new QTimer(this))
{
    applyLedStyle(this);
    setFrameShape(QFrame::NoFrame);
    m_timer->setSingleShot(true);
    m_timer->setTimerType(Qt::PreciseTimer);
    connect(m_timer, &QTimer::timeout, this, &LedClock::tick);
    tick();
}

void LedClock::tick()
{
    const QTime now = m_clock.wallTime().time();
    const QString text = now.toString(QStringLiteral("hh:mm:ss"));
    // The display is redrawn only when the text changes.
    if (text != m_text) {
        m_text = text;
        display(m_text);
    }
    // It shows whole seconds: one wake-up just after each turns, none while hidden.
    if (isVisible())
        m_timer->start(nextTickMs(now.msec()));
}

bool LedClock::ticking() const
{
    return m_timer->isActive();
}

int LedClock::nextTickMs(int millisecond)
{
    // At 12:00:00.300 the next tick is 1000 − 300 + 5 = 705 ms away, which lands at 12:00:01.005.
    return 1000 - millisecond + kTickMarginMs;
}

void LedClock::showEvent(QShowEvent* event)
{
    QLCDNumber::showEvent(event);
    tick();
}

void LedClock::hideEvent(QHideEvent* event)
{
    QLCDNumber::hideEvent(event);
    m_timer->stop();
}

} // namespace kelvo
