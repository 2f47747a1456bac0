#pragma once

#include "broadcaster/engine/encoder/tests/ManualEncoderTimers.h"
#include "platform/core/Clock.h"
#include "platform/core/MainLoop.h"

#include <QDeadlineTimer>
#include <QThread>
#include <cstdint>
#include <functional>

namespace kelvo::test {

// An encoder run as a station runs it, in real time: the encoder timers
// tick every second, audio is offered every 100 ms, the main loop's pending
// work runs in between. The schedule carries over from one run to the next.
class RealTimeRun
{
public:
    RealTimeRun(Clock& clock, ManualEncoderTimers& timers, ManualMainLoop& loop)
        : m_clock(clock), m_timers(timers), m_loop(loop), m_nextTick(clock.nowMs() + 1000)
    {
    }

    // Runs until done() or the time is up. feed() gives one block of audio
    // and says whether it did; a block not given is offered again at once.
    bool until(int timeoutMs, const std::function<bool()>& feed, const std::function<bool()>& done)
    {
        const QDeadlineTimer deadline(timeoutMs);
        while (!deadline.hasExpired()) {
            const std::int64_t now = m_clock.nowMs();
            if (now >= m_nextTick) {
                m_timers.tick();
                ++m_ticks;
                m_nextTick = now + 1000;
            }
            if (now >= m_nextBlock && feed())
                m_nextBlock = now + 100;
            m_loop.runPending();
            if (done())
                return true;
            QThread::msleep(10);
        }
        return false;
    }

    // Timer ticks given so far.
    int ticks() const { return m_ticks; }

private:
    Clock& m_clock;
    ManualEncoderTimers& m_timers;
    ManualMainLoop& m_loop;
    std::int64_t m_nextTick;
    std::int64_t m_nextBlock = 0;
    int m_ticks = 0;
};

} // namespace kelvo::test
