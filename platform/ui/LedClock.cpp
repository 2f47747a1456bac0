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
    m_timer->setInterval(250);
    connect(m_timer, &QTimer::timeout, this, &LedClock::tick);
    m_timer->start();
    tick();
}

void LedClock::tick()
{
    const QString text = m_clock.wallTime().time().toString(QStringLiteral("hh:mm:ss"));
    if (text == m_text)
        return;
    m_text = text;
    display(m_text);
}

} // namespace kelvo
