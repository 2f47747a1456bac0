#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <algorithm>
#include <functional>

namespace kelvo::bench {

// The longest time the thread went without turning its event loop: a 1 ms
// timer notes each turn while it measures.
class EventLoopTurns
{
public:
    // turned: called at every turn, measured or not (a run's own checks).
    explicit EventLoopTurns(std::function<void()> turned = {}) : m_turned(std::move(turned))
    {
        m_since.start();
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const qint64 now = m_since.nsecsElapsed();
            if (m_measuring)
                m_longestMs = std::max(m_longestMs, double(now - m_lastTurn) / 1e6);
            m_lastTurn = now;
            if (m_turned)
                m_turned();
        });
        m_timer.start();
    }

    // From now on, until stop().
    void measure()
    {
        m_lastTurn = m_since.nsecsElapsed();
        m_measuring = true;
    }
    void stop() { m_measuring = false; }
    double longestBlockMs() const { return m_longestMs; }
    // Since this was made.
    double seconds() const { return double(m_since.nsecsElapsed()) / 1e9; }

private:
    std::function<void()> m_turned;
    QElapsedTimer m_since;
    QTimer m_timer;
    qint64 m_lastTurn = 0;
    bool m_measuring = false;
    double m_longestMs = 0;
};

} // namespace kelvo::bench
